#pragma once

// What a connection has yet to send: whole frames in the order they came, as one run of bytes
// so that everything queued goes out in one write, and never more unsent bytes than the limit.

#include <cstddef>
#include <string>
#include <string_view>

namespace tov::relay {

class OutgoingQueue {
  public:
    explicit OutgoingQueue(std::size_t limit) : limit_(limit) {}

    // Whether `bytes` more stay within the limit.
    bool fits(std::size_t bytes) const { return unsent().size() + bytes <= limit_; }

    // False, with nothing queued, when the frame would take the unsent bytes past the limit.
    bool push(std::string_view frame) {
        if (!fits(frame.size())) {
            return false;
        }
        bytes_.append(frame);
        return true;
    }

    std::string_view unsent() const { return std::string_view(bytes_).substr(sent_); }
    bool empty() const { return sent_ == bytes_.size(); }

    // The socket took the first `n` bytes of unsent().
    void sent(std::size_t n) {
        sent_ += n;
        if (sent_ == bytes_.size()) {
            clear();
        } else if (sent_ >= bytes_.size() - sent_) {
            // What went out is at least what is left: drop it so the run stays within twice the
            // unsent bytes.
            bytes_.erase(0, sent_);
            sent_ = 0;
        }
    }

    void clear() {
        // A reader that once fell behind does not keep its peak: an idle connection holds little.
        if (bytes_.capacity() > keptCapacity) {
            std::string().swap(bytes_);
        } else {
            bytes_.clear();
        }
        sent_ = 0;
    }

    static constexpr std::size_t keptCapacity = 4096;

  private:
    std::string bytes_;
    std::size_t sent_ = 0; // bytes at the front that the socket has taken
    std::size_t limit_;
};

} // namespace tov::relay
