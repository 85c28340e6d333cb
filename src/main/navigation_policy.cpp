/*
 * Keeps the web view on the interface's own pages. Navigations to an app page are allowed, blob
 * addresses under the app origin become downloads, and anything else, including every new-window
 * request, is ignored. Drags that come from outside the view are refused both while moving and on
 * drop.
 */
#include "navigation_policy.hpp"

#include <string_view>

#include "command_permissions.hpp"

namespace quillory::host {

namespace {

constexpr std::string_view kAppBlobPrefix = "blob:quillory://app/";

void decide_navigation(WebKitNavigationPolicyDecision* navigation) {
  auto* decision = WEBKIT_POLICY_DECISION(navigation);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request with no address is checked as the empty string.
  const std::string_view target = uri != nullptr ? uri : "";
  if (is_app_page(target)) {
    webkit_policy_decision_use(decision);
  } else if (target.substr(0, kAppBlobPrefix.size()) == kAppBlobPrefix) {
    webkit_policy_decision_download(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // TRUE tells WebKit this handler has decided, so its default policy does not run.
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;  // responses of allowed navigations: WebKit's own handling
  }
}

// A drag that started outside this view (another program, the file manager) carries no
// source widget here. Such drags are turned down; drags inside the page keep working.
bool from_outside(GdkDragContext* context) {
  return gtk_drag_get_source_widget(context) == nullptr;
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!from_outside(context)) return FALSE;
  // An action of 0 tells the source the drop would not be accepted.
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!from_outside(context)) return FALSE;
  // The drop is reported as failed, and the source is told not to delete its data.
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

}  // namespace

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
}

}  // namespace quillory::host
