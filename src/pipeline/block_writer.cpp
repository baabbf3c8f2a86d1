#include <ostream>

#include "pipeline.h"

namespace qth {
namespace {

// Output gathered and written in blocks of about this size.
constexpr std::size_t OutputBlock = 64 * 1024;

}  // namespace

BlockWriter::BlockWriter(std::ostream& out) : out_(&out) {
  pending_.reserve(OutputBlock + 256);
}
BlockWriter::BlockWriter(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {
  pending_.reserve(OutputBlock + 256);
}

bool BlockWriter::Write(std::string_view bytes) {
  // A block of its own goes out as it is, not copied on the way.
  if (pending_.empty() && bytes.size() >= OutputBlock) return WriteBytes(bytes);
  pending_.append(bytes);
  if (pending_.size() >= OutputBlock) WritePending();
  return !failed_;
}

bool BlockWriter::Line(std::string_view line) {
  pending_.append(line).append(1, '\n');
  if (pending_.size() >= OutputBlock) WritePending();
  return !failed_;
}

bool BlockWriter::Flush() {
  WritePending();
  if (out_ != nullptr && !failed_) failed_ = !out_->flush();
  return !failed_;
}

bool BlockWriter::WritePending() {
  if (!pending_.empty()) WriteBytes(pending_);
  pending_.clear();
  return !failed_;
}

bool BlockWriter::WriteBytes(std::string_view bytes) {
  if (failed_) return false;
  if (out_ != nullptr) {
    failed_ = !out_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } else {
    failed_ = !sink_(bytes);
  }
  return !failed_;
}

}  // namespace qth
