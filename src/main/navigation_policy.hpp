#pragma once

#include <webkit2/webkit2.h>

namespace quillory::host {

// Keeps the web view on the program's own pages: every navigation of any frame to another
// address is refused (links, forms, scripts, redirects, history), new windows are never made,
// and links or files dragged in from other programs are not accepted as drops. Blob addresses
// made by the program's own page (a file the user saves) become downloads, never pages.
void install_navigation_policy(WebKitWebView* view);

}  // namespace quillory::host
