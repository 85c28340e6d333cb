#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "quillory/result.hpp"

// gRPC-web bodies: frames of one flag byte (0x00 data, 0x80 trailers), a 4-byte big-endian
// length and the payload.
namespace quillory::nockchain_api {

inline constexpr uint8_t kDataFrame = 0x00;
inline constexpr uint8_t kTrailerFrame = 0x80;

void append_frame(std::string& body, uint8_t flag, std::string_view payload);

// A body of one data frame (when `status` is 0) and the trailer frame with grpc-status and,
// when given, grpc-message.
std::string grpc_web_body(std::string_view message, unsigned status, std::string_view text);

// The first data frame of a body, or none when the body holds no complete one.
std::optional<std::string> first_data_frame(std::string_view body);

struct GrpcWebAnswer {
  unsigned status = 0;  // grpc-status of the trailers
  std::string message;  // grpc-message, percent-decoded
  std::string data;     // the single data frame's payload
  std::size_t data_frames = 0;
};

// Reads a whole answer; a body that is cut short or carries no grpc-status fails.
Result<GrpcWebAnswer> read_grpc_web(std::string_view body);

}  // namespace quillory::nockchain_api
