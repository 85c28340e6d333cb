/*
 * Decides whether an update manifest offers a newer release and whether its package address may be
 * used. Version strings are parsed into three numeric parts plus an optional pre-release tail, and
 * compare_versions orders them with a pre-release below the matching release. select_release
 * parses the manifest JSON, strips a leading 'v' from its version, compares it with the running
 * version and, only when it is newer, picks the package entry for kPlatformKey.
 * allows_automatic_install and is_trusted_download_url are separate gates that the updater applies
 * to the chosen release.
 */
#include "quillory/updates/release_rules.hpp"

#include <array>
#include <cctype>
#include <charconv>

namespace quillory::updates {
namespace {

// The three core numbers and the text after the first '-'; build metadata is not kept at all.
struct Version {
  std::array<unsigned long long, 3> core{};
  std::string pre_release;  // empty for a release
};

Result<Version> parse_version(std::string_view text) {
  const std::string_view original = text;
  if (const auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
  Version version;
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    text = text.substr(0, dash);
    if (version.pre_release.empty()) return fail("Invalid version: " + std::string(original));
  }
  for (std::size_t part = 0; part < 3; ++part) {
    const auto dot = text.find('.');
    const std::string_view digits = text.substr(0, dot);
    const auto* end = digits.data() + digits.size();
    const auto parsed = std::from_chars(digits.data(), end, version.core[part]);
    if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != end ||
        (digits.size() > 1 && digits[0] == '0') || (part < 2) == (dot == std::string_view::npos)) {
      return fail("Invalid version: " + std::string(original));
    }
    // After the third part nothing is left; the dot test above has already refused any further
    // text.
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  return version;
}

// True only for a non-empty run of decimal digits; used to tell numeric pre-release pieces from
// word pieces.
bool is_number(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// Dot-separated identifiers: numbers compare numerically and sort before words.
int compare_pre_release(std::string_view left, std::string_view right) {
  // Pieces are compared one at a time; when every shared piece matches, the side with fewer pieces
  // is lower, so "alpha" < "alpha.1", and two equal strings give 0.
  while (!left.empty() || !right.empty()) {
    if (left.empty()) return -1;
    if (right.empty()) return 1;
    const auto ld = left.find('.');
    const auto rd = right.find('.');
    const std::string_view l = left.substr(0, ld);
    const std::string_view r = right.substr(0, rd);
    if (l != r) {
      if (is_number(l) && is_number(r)) {
        // Numeric pieces compare by length first and then by text, which gives numeric order
        // without converting: "2" < "10" because it is shorter.
        if (l.size() != r.size()) return l.size() < r.size() ? -1 : 1;
        return l < r ? -1 : 1;
      }
      // A numeric piece sorts below a word piece, so "1" < "beta"; two word pieces compare by byte
      // order.
      if (is_number(l) != is_number(r)) return is_number(l) ? -1 : 1;
      return l < r ? -1 : 1;
    }
    left = ld == std::string_view::npos ? std::string_view() : left.substr(ld + 1);
    right = rd == std::string_view::npos ? std::string_view() : right.substr(rd + 1);
  }
  return 0;
}

// False for a non-object (including the discarded value a failed parse yields), a missing member
// or a non-string member, so the get<std::string>() calls that follow it read a string.
bool member_is_text(const nlohmann::json& object, const char* name) {
  return object.is_object() && object.contains(name) && object[name].is_string();
}

}  // namespace

// Returns -1, 0 or 1, or the parse error of whichever side fails first, left before right. Core
// parts compare as numbers from the first; with equal cores a release outranks any pre-release, so
// "1.4.0-rc.2" < "1.4.0" but "1.4.0" < "1.4.1-rc.1".
Result<int> compare_versions(std::string_view left, std::string_view right) {
  auto l = parse_version(left);
  if (!l.ok()) return l.error();
  auto r = parse_version(right);
  if (!r.ok()) return r.error();
  if (l->core != r->core) return l->core < r->core ? -1 : 1;
  if (l->pre_release.empty() || r->pre_release.empty()) {
    if (l->pre_release.empty() == r->pre_release.empty()) return 0;
    return l->pre_release.empty() ? 1 : -1;
  }
  return compare_pre_release(l->pre_release, r->pre_release);
}

// An empty optional means no newer release: an equal or older version, such as manifest "v2.0.0"
// against running "2.0.0", returns before the platforms are read. A newer version needs an object
// under "platforms" holding kPlatformKey with string url and signature; the whole manifest travels
// in the Release for the later install checks.
Result<std::optional<Release>> select_release(std::string_view manifest_text,
                                              std::string_view running_version) {
  // The non-throwing parse gives a discarded value for malformed text, which member_is_text then
  // reports as a missing version.
  const auto manifest = nlohmann::json::parse(manifest_text, nullptr, false);
  if (!member_is_text(manifest, "version")) {
    return fail("Invalid update manifest: missing release version");
  }
  std::string version = manifest["version"].get<std::string>();
  if (version.starts_with('v')) version.erase(0, 1);
  auto order = compare_versions(version, running_version);
  if (!order.ok()) return order.error();
  if (*order <= 0) return std::optional<Release>();

  const auto& platforms = manifest.contains("platforms") ? manifest["platforms"] : nullptr;
  const std::string key(kPlatformKey);
  if (!platforms.is_object() || !platforms.contains(key)) {
    return fail("Invalid update manifest: no package for " + key);
  }
  const auto& entry = platforms[key];
  if (!member_is_text(entry, "url") || !member_is_text(entry, "signature")) {
    return fail("Invalid update manifest: the " + key + " package lacks its url or signature");
  }
  return std::optional<Release>(Release{version, entry["url"].get<std::string>(),
                                        entry["signature"].get<std::string>(), manifest});
}

// Automatic installation needs both an integer minimumUpdaterProtocol equal to 1 and an explicit
// boolean manualInstallRequired of false; a missing, mistyped or different value of either means
// manual.
bool allows_automatic_install(const nlohmann::json& manifest) {
  if (!manifest.is_object()) return false;
  const auto protocol = manifest.find("minimumUpdaterProtocol");
  const auto manual = manifest.find("manualInstallRequired");
  return protocol != manifest.end() && protocol->is_number_integer() && *protocol == 1 &&
         manual != manifest.end() && manual->is_boolean() && !manual->get<bool>();
}

// Accepts only an https URL (scheme compared case-insensitively) whose host part equals the
// origin's, whose path lies under the fixed prefix with at least one character after it, and only
// when the origin also uses https.
bool is_trusted_download_url(std::string_view url, std::string_view update_origin) {
  constexpr std::string_view kScheme = "https://";
  constexpr std::string_view kPrefix = "/morvex/updates/";
  const auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  if (!lower(url.substr(0, kScheme.size())).starts_with(kScheme) ||
      !lower(update_origin).starts_with(kScheme)) {
    return false;
  }
  const std::string_view rest = url.substr(kScheme.size());
  // The authority ends at the first '/', '?' or '#'; a URL with no path, or one where '?' or '#'
  // comes before any '/', is refused.
  const auto path_start = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, path_start);
  if (path_start == std::string_view::npos || rest[path_start] != '/') return false;
  // Any '@' in the authority is refused, so the text compared below is the host and port alone.
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view origin_authority = update_origin.substr(kScheme.size());
  // One trailing slash on the origin is ignored; an origin with any longer path never matches an
  // authority.
  if (origin_authority.ends_with('/')) origin_authority.remove_suffix(1);
  if (lower(authority) != lower(origin_authority)) return false;

  std::string_view path = rest.substr(path_start);
  // The query and fragment are cut off before the path checks, so only the path itself is tested.
  path = path.substr(0, path.find_first_of("?#"));
  // No dot segments, escapes or backslashes: the prefix must hold for the path the server sees.
  if (path.find("/.") != std::string_view::npos || path.find('%') != std::string_view::npos ||
      path.find('\\') != std::string_view::npos) {
    return false;
  }
  return path.starts_with(kPrefix) && path.size() > kPrefix.size();
}

}  // namespace quillory::updates
