#pragma once

#include <stdexcept>
#include <string>

namespace fastlic {

/// An input that cannot be used. what() is one line, "<subject>: <reason>" (the subject is the
/// file's path, or the option the value came from), or just the reason where no subject applies.
class InputError : public std::runtime_error {
 public:
  /// Why, so that a program can choose its status and message.
  enum class Kind {
    /// The file cannot be opened or read as a file (missing, a folder, no permission).
    kCannotOpen,
    /// The contents or the shape cannot be used.
    kBadContent,
    /// The inputs do not say everything a run needs (a text input without a given size).
    kIncomplete,
    /// The grid cannot be had (too large to index, or beyond the memory available).
    kTooLarge,
  };

  /// Which of a run's inputs it concerns.
  enum class Role { kVectors, kTexture, kOther };

  InputError(Kind kind, Role role, const std::string& subject, const std::string& reason)
      : std::runtime_error(subject.empty() ? reason : subject + ": " + reason),
        kind_(kind),
        role_(role),
        subject_(subject) {}

  Kind kind() const { return kind_; }
  Role role() const { return role_; }
  /// The path or option the error is about, empty when none.
  const std::string& subject() const { return subject_; }

 private:
  Kind kind_;
  Role role_;
  std::string subject_;
};

}  // namespace fastlic
