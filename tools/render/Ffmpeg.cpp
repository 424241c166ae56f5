/*
 * Runs ffmpeg as a child process on one pipe: decoded PAM pictures come out of it, or raw RGBA
 * frames go into it. ChildPipe starts the child, sends its standard error to a temporary file and
 * waits for it in close(); the reader and the writer each own one. Both ask errorTail() only after
 * the pipe is closed, when the child has exited and its messages are complete. Errors travel as a
 * false result plus a text, and the reader's normal end is false with an empty text.
 */
#include "tools/render/Ffmpeg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/host/HostPlatform.h"
#include "tools/render/ImageOps.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#define getpid _getpid
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace fs = std::filesystem;

namespace vyrrender {

namespace {

#ifdef _WIN32
const char kPathSeparator = ';';
#else
const char kPathSeparator = ':';
#endif

// The error_code overload makes a missing or unreachable path answer false instead of throwing.
bool IsRunnable(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return false;
#ifdef _WIN32
    // Windows has no execute permission bit to test here, so a regular file passes and
    // CreateProcessA has the last word.
    return true;
#else
    return access(p.c_str(), X_OK) == 0;
#endif
}

#ifdef _WIN32
// One argument of a command line, quoted so that the child's C runtime splits
// it back into exactly this text: backslashes are doubled before a quote (and
// before the closing one), quotes are escaped. No shell reads the line.
std::string QuoteArgument(const std::string& s) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : s) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // n backslashes before a quote become 2n+1: one backslash and a quote turn into three
        // backslashes and the quote. Before other characters the run is written unchanged, so C:\x
        // keeps its single backslash.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}
#endif

// Six significant digits: 30000/1001 gives "29.97" and 25 gives "25", without trailing zeros.
std::string FormatRate(double fps) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", fps);
    return buf;
}

// Together with the process id this gives each open() its own error file, also when several pipes
// live at once.
int g_pipeCounter = 0;

// A path for ffmpeg to take as a plain file: without the prefix a name such
// as "-x.mov" reads as an option and "rtp:x" as a network address.
std::string AsFile(const std::string& path) { return "file:" + path; }

}  // namespace

std::string ChooseFfmpeg(const std::string& option) {
    if (!option.empty()) return option;
    // A variable that is set but empty counts as not set.
    if (const char* env = vyrhost::platform::GetEnvironment("VYR_FFMPEG"); env && *env) return env;
    return "ffmpeg";
}

std::string LocateProgram(const std::string& program) {
    if (program.empty()) return std::string();
    const fs::path p(program);
    // A name with a directory part is checked as it stands and never searched for on PATH.
    if (p.has_parent_path()) return IsRunnable(p) ? program : std::string();
    const char* path = vyrhost::platform::GetEnvironment("PATH");
    if (!path) return std::string();
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, kPathSeparator)) {
        // POSIX shells read an empty PATH entry as the current directory; here it is skipped.
        if (dir.empty()) continue;
        fs::path candidate = fs::path(dir) / program;
        if (IsRunnable(candidate)) return candidate.string();
#ifdef _WIN32
        // Appends to the file name without a separator, so "ffmpeg" is tried first and
        // "ffmpeg.exe" second in each directory.
        candidate += ".exe";
        if (IsRunnable(candidate)) return candidate.string();
#endif
    }
    return std::string();
}

std::string MissingFfmpegMessage(const std::string& program, const std::string& purpose) {
    // The same test LocateProgram uses, so the message names the search that really took place.
    const bool named = fs::path(program).has_parent_path();
    return purpose + " needs the ffmpeg program, and " +
           (named ? "'" + program + "' does not exist or cannot be run"
                  : "'" + program + "' was not found on PATH") +
           ". Install ffmpeg (Debian and Ubuntu: apt-get install ffmpeg) or name it with --ffmpeg PATH or "
           "VYR_FFMPEG=PATH. Without ffmpeg, PNG works: --input takes PNG frames and --out a directory "
           "(PNG frames) or a .png file.";
}

// The child is waited for before its error file goes, since it can write there until it exits.
ChildPipe::~ChildPipe() {
    close();
    RemoveErrorFile();
}

void ChildPipe::RemoveErrorFile() {
    if (errorFile_.empty()) return;
    std::error_code ec;
    fs::remove(errorFile_, ec);
    errorFile_.clear();
}

bool ChildPipe::open(const std::vector<std::string>& argv, bool writing, std::string& error) {
    close();
    // The error file outlives close() so that errorTail() can still read it; it goes here or in
    // the destructor.
    RemoveErrorFile();
    if (argv.empty()) {
        error = "no program to start";
        return false;
    }
    errorFile_ = (fs::temp_directory_path() /
                  ("vyr_render_ffmpeg_" + std::to_string(getpid()) + "_" + std::to_string(++g_pipeCounter) + ".log"))
                     .string();
#ifdef _WIN32
    // Started directly with its argument list, no cmd.exe in between, so no
    // file name can be taken for anything but an argument.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE pipeRead = nullptr, pipeWrite = nullptr;
    if (!CreatePipe(&pipeRead, &pipeWrite, &inherit, 0)) {
        error = "cannot make a pipe (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    HANDLE childEnd = writing ? pipeRead : pipeWrite;
    HANDLE parentEnd = writing ? pipeWrite : pipeRead;
    // The child must not inherit our end. A child reading its input would otherwise hold a write
    // end itself, never see the end of the data, and close() would wait forever.
    SetHandleInformation(parentEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE errorOut = CreateFileA(errorFile_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    // With this flag all three handles are taken from the structure, so the stream that is not
    // piped has to be passed on explicitly.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = writing ? childEnd : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writing ? GetStdHandle(STD_OUTPUT_HANDLE) : childEnd;
    startup.hStdError = errorOut;
    std::string command;
    for (const std::string& a : argv) command += (command.empty() ? "" : " ") + QuoteArgument(a);
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                   nullptr, &startup, &started);
    // Saved at once, because the CloseHandle calls below may replace the last error.
    const DWORD failure = ok ? 0 : GetLastError();
    // Our copy of the child's end has to go: while a write end stays open here, reading never
    // reaches the end of the stream.
    CloseHandle(childEnd);
    if (errorOut != INVALID_HANDLE_VALUE) CloseHandle(errorOut);
    if (!ok) {
        CloseHandle(parentEnd);
        error = "cannot start '" + argv[0] + "' (error " + std::to_string(failure) + ")";
        return false;
    }
    CloseHandle(started.hThread);
    // Ownership moves along: the descriptor takes over the handle, then the FILE takes over the
    // descriptor. Cleanup therefore closes only the last owner reached. Binary mode keeps pixel
    // bytes that look like line ends untouched.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(parentEnd), writing ? 0 : _O_RDONLY);
    stream_ = fd == -1 ? nullptr : _fdopen(fd, writing ? "wb" : "rb");
    if (!stream_) {
        if (fd == -1)
            CloseHandle(parentEnd);
        else
            _close(fd);
        WaitForSingleObject(started.hProcess, INFINITE);
        CloseHandle(started.hProcess);
        error = "cannot start '" + argv[0] + "': " + std::strerror(errno);
        return false;
    }
    process_ = started.hProcess;
    return true;
#else
    // Started directly with its argument list, no shell in between, so no
    // file name can be taken for anything but an argument.
    int fds[2];
    // Both ends close on exec, so the child keeps only the copy that adddup2 puts on its standard
    // stream; that copy does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    const int childEnd = writing ? fds[0] : fds[1];
    const int parentEnd = writing ? fds[1] : fds[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, writing ? STDIN_FILENO : STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    // The pointers borrow the strings in argv, which outlive the call; the list must end with a
    // null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // Unlike posix_spawnp this does not search PATH, so argv[0] should be a path such as
    // LocateProgram returns. Failure comes back as the error number itself, not in errno.
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    if (rc != 0) {
        ::close(parentEnd);
        error = "cannot start '" + argv[0] + "': " + std::strerror(rc);
        return false;
    }
    stream_ = fdopen(parentEnd, writing ? "w" : "r");
    if (!stream_) {
        ::close(parentEnd);
        int status = 0;
        // Collects the child that did start, so that it does not stay behind as a zombie.
        waitpid(pid, &status, 0);
        error = "cannot start '" + argv[0] + "': " + std::strerror(errno);
        return false;
    }
    pid_ = pid;
    return true;
#endif
}

int ChildPipe::close() {
    // Nothing open counts as success, which makes repeated calls harmless.
    if (!stream_) return 0;
#ifdef _WIN32
    std::fclose(stream_);
    stream_ = nullptr;
    DWORD code = DWORD(-1);
    const bool exited = WaitForSingleObject(process_, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return exited ? int(code) : -1;
#else
    // Closing comes before waiting: it flushes what is buffered and gives a reading child its end
    // of input. In the other order both sides would wait for each other.
    std::fclose(stream_);
    stream_ = nullptr;
    int status = 0;
    pid_t done = -1;
    do {
        done = waitpid(pid_, &status, 0);
    } while (done == -1 && errno == EINTR);
    pid_ = -1;
    // A child ended by a signal has no exit code and gives -1.
    return (done != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
#endif
}

std::string ChildPipe::errorTail(size_t maxLines) const {
    std::ifstream f(errorFile_);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(f, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    std::string out;
    // With 10 lines and a limit of 6, first is 4 and the last six are kept; with fewer lines than
    // the limit all are.
    const size_t first = lines.size() > maxLines ? lines.size() - maxLines : 0;
    for (size_t i = first; i < lines.size(); ++i) out += (out.empty() ? "" : "\n  ") + lines[i];
    return out;
}

// ---------------------------------------------------------------------------

bool VideoReader::open(const std::string& ffmpeg, const std::string& path, std::string& error) {
    close();
    ffmpeg_ = ffmpeg;
    path_ = path;
    // finish() recognises a video without frames by this count, so each open starts it afresh.
    framesRead_ = 0;
    // -nostdin: ffmpeg would otherwise read keys from the terminal we share.
    return pipe_.open({ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-i", AsFile(path), "-map", "0:v:0",
                       "-an", "-f", "image2pipe", "-c:v", "pam", "-pix_fmt", "rgba", "-"},
                      false, error);
}

void VideoReader::close() { pipe_.close(); }

// Turns the end of the stream into a verdict through the exit code. It returns false in every
// case, so next() can pass the result straight on; error stays empty after a normal end.
bool VideoReader::finish(std::string& error) {
    const int code = pipe_.close();
    if (code != 0) {
        const std::string why = pipe_.errorTail();
        error = "ffmpeg could not read '" + path_ + "'" + (why.empty() ? "" : ":\n  " + why);
    } else if (framesRead_ == 0) {
        error = "no video frames in '" + path_ + "'";
    }
    return false;
}

bool VideoReader::next(vyrhost::Image& out, std::string& error) {
    error.clear();
    if (!pipe_.isOpen()) return false;
    FILE* in = pipe_.stream();
    // The PAM header: "P7", then KEY VALUE lines up to ENDHDR.
    char line[256];
    // No further header is how the video normally ends.
    if (!std::fgets(line, sizeof line, in)) return finish(error);
    if (std::strncmp(line, "P7", 2) != 0) {
        pipe_.close();
        error = "ffmpeg sent something other than a PAM picture for '" + path_ + "'";
        return false;
    }
    int width = 0, height = 0, depth = 0, maxval = 0;
    for (;;) {
        if (!std::fgets(line, sizeof line, in)) return finish(error);
        if (std::strncmp(line, "ENDHDR", 6) == 0) break;
        char key[32];
        int value = 0;
        // A line without a number, such as "TUPLTYPE RGB_ALPHA", yields one field and is passed
        // over. The width 31 leaves room in key for the terminating zero.
        if (std::sscanf(line, "%31s %d", key, &value) == 2) {
            if (!std::strcmp(key, "WIDTH")) width = value;
            if (!std::strcmp(key, "HEIGHT")) height = value;
            if (!std::strcmp(key, "DEPTH")) depth = value;
            if (!std::strcmp(key, "MAXVAL")) maxval = value;
        }
    }
    // A key missing from the header is still 0 and fails here. The limits also bound the buffer:
    // 16384 x 16384 x 4 bytes is 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || depth != 4 || maxval != 255) {
        pipe_.close();
        error = "ffmpeg sent a picture this command cannot take for '" + path_ + "'";
        return false;
    }
    buffer_.resize(size_t(width) * size_t(height) * 4);
    // Exactly one picture is consumed, so the stream stands at the next "P7" afterwards.
    if (std::fread(buffer_.data(), 1, buffer_.size(), in) != buffer_.size()) return finish(error);
    out = FromStraightTopDown(buffer_.data(), width, height);
    ++framesRead_;
    return true;
}

// ---------------------------------------------------------------------------

bool VideoWriter::open(const std::string& ffmpeg, const std::string& path, int width, int height, double fps,
                       const std::vector<std::string>& outputArgs, std::string& error) {
    path_ = path;
    // Raw video has no header, so size, pixel format and rate must stand before -i, where they
    // describe the input. -y overwrites an existing file without asking, as standard input carries
    // the frames.
    std::vector<std::string> argv = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo",
                                     "-pix_fmt", "rgba", "-s", std::to_string(width) + "x" + std::to_string(height),
                                     "-framerate", FormatRate(fps), "-i", "-"};
    argv.insert(argv.end(), outputArgs.begin(), outputArgs.end());
    argv.push_back(AsFile(path));
    return pipe_.open(argv, true, error);
}

bool VideoWriter::write(const std::vector<uint8_t>& straightTopDown, std::string& error) {
    if (!pipe_.isOpen()) {
        error = "the video '" + path_ + "' is not open";
        return false;
    }
    // The stream is buffered, so a child that has stopped may show only at a later write or in
    // close().
    if (std::fwrite(straightTopDown.data(), 1, straightTopDown.size(), pipe_.stream()) != straightTopDown.size()) {
        pipe_.close();
        const std::string why = pipe_.errorTail();
        error = "ffmpeg stopped while writing '" + path_ + "'" + (why.empty() ? "" : ":\n  " + why);
        return false;
    }
    return true;
}

bool VideoWriter::close(std::string& error) {
    // After a failed write the pipe is already closed; that error was reported there and is not
    // repeated.
    if (!pipe_.isOpen()) return true;
    // The encoder finishes the file once its input ends, so only this exit code tells whether the
    // video is complete.
    const int code = pipe_.close();
    if (code != 0) {
        const std::string why = pipe_.errorTail();
        error = "ffmpeg could not write '" + path_ + "' (exit code " + std::to_string(code) + ")" +
                (why.empty() ? "" : ":\n  " + why);
        return false;
    }
    return true;
}

}  // namespace vyrrender
