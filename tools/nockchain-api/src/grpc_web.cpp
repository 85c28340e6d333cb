/*
 * Writes and reads gRPC-web bodies frame by frame. append_frame and grpc_web_body assemble bodies.
 * first_data_frame and read_grpc_web walk the frames; each frame is a 5-byte header, decoded by
 * frame_length, followed by its payload. The text of trailer frames goes through read_trailers,
 * which fills the answer's status and its percent-decoded message.
 */
#include "quillory/nockchain_api/grpc_web.hpp"

#include <cctype>
#include <charconv>

namespace quillory::nockchain_api {

namespace {

constexpr std::size_t kHeaderSize = 5;

// Reads the four length bytes after the flag at `at`, most significant first; for example, bytes
// 00 00 01 02 give 258. The caller must ensure at + 5 fits in the body.
uint32_t frame_length(std::string_view body, std::size_t at) {
  uint32_t n = 0;
  for (std::size_t i = 1; i < kHeaderSize; ++i) n = (n << 8) | static_cast<uint8_t>(body[at + i]);
  return n;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each "%XX" with two hex digits becomes one byte, so "a%20b" gives "a b". A '%' not followed by
// two hex digits is copied unchanged.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Also strips a trailing CR, because lines are split only on LF and CR LF endings would otherwise
// leave a '\r' behind.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Trailer lines "name: value" separated by CR LF; names are case-insensitive.
Status read_trailers(std::string_view text, GrpcWebAnswer& answer, bool& has_status) {
  while (!text.empty()) {
    // Splits on LF; a last line with no LF is still read. Lines without a colon are skipped.
    const auto end = text.find('\n');
    const auto line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(trimmed(line.substr(0, colon)));
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto value = trimmed(line.substr(colon + 1));
    if (name == "grpc-status") {
      unsigned status = 0;
      // The whole trimmed value must be decimal digits, so "0x" or "1 2" fails the answer.
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), status);
      if (ec != std::errc() || ptr != value.data() + value.size())
        return fail("invalid grpc-status in the answer");
      answer.status = status;
      has_status = true;
    } else if (name == "grpc-message") {
      // When several grpc-message lines appear, the last one wins.
      answer.message = percent_decoded(value);
    }
  }
  return {};
}

}  // namespace

void append_frame(std::string& body, uint8_t flag, std::string_view payload) {
  body += static_cast<char>(flag);
  const auto n = static_cast<uint32_t>(payload.size());
  // Writes the length in four bytes, most significant first, to match frame_length.
  for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>((n >> shift) & 0xff);
  body += payload;
}

std::string grpc_web_body(std::string_view message, unsigned status, std::string_view text) {
  std::string body;
  // A nonzero status gives a body with only the trailer frame and no data frame.
  if (status == 0) append_frame(body, kDataFrame, message);
  std::string trailer = "grpc-status:" + std::to_string(status) + "\r\n";
  if (!text.empty()) trailer += "grpc-message:" + std::string(text) + "\r\n";
  append_frame(body, kTrailerFrame, trailer);
  return body;
}

std::optional<std::string> first_data_frame(std::string_view body) {
  std::size_t at = 0;
  while (at + kHeaderSize <= body.size()) {
    const auto n = frame_length(body, at);
    // Gives none when a frame claims more bytes than remain. Fewer than 5 leftover bytes end the
    // loop without an error.
    if (at + kHeaderSize + n > body.size()) return std::nullopt;
    if (static_cast<uint8_t>(body[at]) == kDataFrame)
      return std::string(body.substr(at + kHeaderSize, n));
    at += kHeaderSize + n;
  }
  return std::nullopt;
}

Result<GrpcWebAnswer> read_grpc_web(std::string_view body) {
  GrpcWebAnswer answer;
  bool has_status = false;
  std::size_t at = 0;
  while (at < body.size()) {
    if (at + kHeaderSize > body.size()) return fail("truncated gRPC-web answer");
    const auto flag = static_cast<uint8_t>(body[at]);
    const auto n = frame_length(body, at);
    if (at + kHeaderSize + n > body.size()) return fail("truncated gRPC-web answer");
    const auto payload = body.substr(at + kHeaderSize, n);
    // Any flag with the high bit set counts as a trailer frame; every other flag counts as data.
    if (flag & kTrailerFrame) {
      if (auto read = read_trailers(payload, answer, has_status); !read) return read.error();
    } else {
      ++answer.data_frames;
      // Each data frame overwrites `data`, so it holds the last one, while data_frames lets
      // callers reject answers with more than one.
      answer.data = std::string(payload);
    }
    at += kHeaderSize + n;
  }
  // An empty body also fails here, because it never sets has_status.
  if (!has_status) return fail("gRPC-web answer without grpc-status");
  return answer;
}

}  // namespace quillory::nockchain_api
