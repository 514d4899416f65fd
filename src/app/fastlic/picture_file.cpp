#include "app/fastlic/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <streambuf>
#include <vector>

#include "app/fastlic/picture_target.h"

namespace fastlic {

namespace {

std::string systemError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The temporary file's name for the signal handler, which may only make async-signal-safe calls.
char gPendingPath[4096];
std::atomic<bool> gPending{false};
// Every signal whose default action ends the process, the real-time ones added at run time.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kMostSignals = 65;
struct sigaction gPreviousActions[kMostSignals];
bool gWatched[kMostSignals];

void removePendingAndDie(int signal) {
  if (gPending.load()) unlink(gPendingPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void watchSignal(int signal, const struct sigaction& action) {
  if (signal <= 0 || signal >= kMostSignals) return;
  gWatched[signal] = false;
  if (sigaction(signal, nullptr, &gPreviousActions[signal]) != 0) return;
  // Only a signal left to its default: one ignored when the process started stays ignored
  // (nohup, a background job's SIGINT, the runner's own SIGPIPE and SIGXFSZ) and the run goes on
  // to commit its picture; one with a handler (a sanitizer's) keeps it.
  if ((gPreviousActions[signal].sa_flags & SA_SIGINFO) != 0 ||
      gPreviousActions[signal].sa_handler != SIG_DFL) {
    return;
  }
  gWatched[signal] = sigaction(signal, &action, nullptr) == 0;
}

void watchSignals(const std::string& path) {
  if (path.size() >= sizeof gPendingPath) return;  // left behind by a signal, at worst
  std::memcpy(gPendingPath, path.c_str(), path.size() + 1);
  gPending.store(true);
  struct sigaction action {};
  action.sa_handler = removePendingAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndingSignals) watchSignal(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) watchSignal(signal, action);
}

void unwatchSignals() {
  if (!gPending.load()) return;
  for (int signal = 1; signal < kMostSignals; ++signal) {
    if (gWatched[signal]) sigaction(signal, &gPreviousActions[signal], nullptr);
    gWatched[signal] = false;
  }
  gPending.store(false);
}

}  // namespace

// Buffered writes to a file descriptor, keeping the first error's errno.
class PictureFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), bytes_(1 << 16) {
    setp(bytes_.data(), bytes_.data() + bytes_.size());
  }

  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    if (error_ != 0) return false;
    const char* at = pbase();
    while (at < pptr()) {
      const ssize_t written = write(fd_, at, static_cast<std::size_t>(pptr() - at));
      if (written < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      at += written;
    }
    setp(bytes_.data(), bytes_.data() + bytes_.size());
    return true;
  }

  int fd_;
  std::vector<char> bytes_;
  int error_ = 0;
};

PictureFile::PictureFile(const std::filesystem::path& target) : target_(target) {
  namespace fs = std::filesystem;
  // A link is followed, so that the file it names is replaced rather than the link.
  target_ = pictureTarget(target_);
  struct stat existing {};
  const bool exists = stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) throw std::runtime_error("is a folder");
  if (exists && !S_ISREG(existing.st_mode)) {
    throw std::runtime_error("not a regular file; a picture replaces only a regular file");
  }
  // Replacing needs only the folder's permission, but a file its owner made read-only stays so.
  if (exists && access(target_.c_str(), W_OK) != 0)
    throw std::runtime_error(systemError("cannot write", errno));

  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  const std::size_t nameMax = longestNameIn(folder);
  // Said now, not by the rename after the whole run.
  if (target_.filename().string().size() > nameMax) {
    throw std::runtime_error(systemError("cannot create", ENAMETOOLONG));
  }
  for (int attempt = 0;; ++attempt) {
    temporary_ =
        folder / temporaryPictureName(target_.filename().string(), getpid(), attempt, nameMax);
    fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno != EEXIST || attempt == 100) {
      throw std::runtime_error(systemError("cannot create a file in " + folder.string(), errno));
    }
  }
  watchSignals(temporary_.string());
  if (exists) fchmod(fd_, existing.st_mode & 07777);
  buffer_ = std::make_unique<Buffer>(fd_);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

PictureFile::~PictureFile() { discard(); }

std::ostream& PictureFile::stream() { return *stream_; }

void PictureFile::discard() noexcept {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    temporary_.clear();
    unwatchSignals();
  }
}

void PictureFile::commit() {
  const auto fail = [this](const std::string& what, int error) {
    discard();
    throw std::runtime_error(systemError(what, error));
  };
  stream_->flush();
  if (!*stream_) fail("cannot write", buffer_->error() != 0 ? buffer_->error() : EIO);
  if (fsync(fd_) != 0) fail("cannot write", errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) fail("cannot write", errno);
  if (rename(temporary_.c_str(), target_.c_str()) != 0) fail("cannot replace the file", errno);
  temporary_.clear();
  unwatchSignals();
  // The rename itself is durable only once the folder is synced; a folder that cannot be synced
  // still holds the whole picture.
  const std::filesystem::path folder =
      target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    fsync(folderFd);
    close(folderFd);
  }
}

}  // namespace fastlic
