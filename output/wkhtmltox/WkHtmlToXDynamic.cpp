/*
 * Loads the converter library from the configured file once its bytes match the configured digest,
 * and hands out its functions. initDLL drives the path: LoadWkHtmlToXLibrary reads and checks the
 * file, loadBytes loads those same bytes from memory, resolveAll fills the entry table, and the
 * library's own init runs last. Configuration, sinks, handle, failure flag and entries are globals
 * without a lock, so the calls belong on one thread. Configuration and sinks have to be set before
 * initDLL.
 */
#include "output/wkhtmltox/WkHtmlToXDynamic.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wkHtmlToXDynamic
{
namespace
{

constexpr std::string_view kRoutine = "wkHtmlToXDynamic.initDLL()";
// The real library is about 30 MB; anything far larger is not it, and is not read into memory.
constexpr std::int64_t kMaxLibraryBytes = std::int64_t{1} << 30;

TLibraryConfig g_config;
TLoaderSinks g_sinks;
void* WkHtmlToXHandle = nullptr;
bool WkHtmlToXInitFailed = false;
TEntryPoints g_entries;

// Without a sink the message is dropped; the loading itself does not depend on it.
void showErrorWithPath(std::int32_t textNumber, const std::string& path)
{
    if (g_sinks.showError)
        g_sinks.showError(textNumber, path);
}

void logEntry(int level, Status code, std::string_view detail, std::string_view info)
{
    if (g_sinks.logStatus)
        g_sinks.logStatus(level, code, kRoutine, detail, info);
}

// Owns one descriptor and closes it on each way out of a function. A negative number from a failed
// open is held but not closed. Copying is ruled out because two owners would close the same number
// twice.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The whole regular file through one descriptor; false when it cannot be read or is too large.
bool readWholeFile(const std::string& path, std::string& bytes)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {
    };
    // fstat asks the open descriptor, not the path, so type and size belong to the very file that
    // is read below.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxLibraryBytes)
        return false;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 65536> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        // A signal may interrupt the read before any data arrives; that is no failure, so the read
        // is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
        // The file can grow after fstat, so the limit is applied again to the bytes really read.
        if (static_cast<std::int64_t>(bytes.size()) > kMaxLibraryBytes)
            return false;
    }
}

bool sameDigest(const std::string& actual, const std::string& expected)
{
    if (actual.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        char c = expected[i];
        // Only the expected digest is folded to lower case, since sha256Hex already writes
        // lower-case digits: an expected "AF" matches an actual "af".
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != actual[i])
            return false;
    }
    return true;
}

// Loads the checked bytes from a sealed anonymous file, so that nothing can change them after the check.
void* loadBytes(const std::string& bytes)
{
    Fd fd(::memfd_create("wkhtmltox", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd.get() < 0)
        return nullptr;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        // One write may take fewer bytes than offered; the next round goes on behind those already
        // taken.
        written += static_cast<std::size_t>(n);
    }
    // Sealing has to follow the last write, because F_SEAL_WRITE refuses further ones; F_SEAL_SEAL
    // fixes the set of seals itself.
    if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return nullptr;
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd.get());
    // dlopen wants a path, and this one leads to the memory file through the open descriptor. The
    // descriptor may close on return, as the loaded mapping does not need it. RTLD_NOW makes an
    // unresolved function fail here instead of at its first call; RTLD_LOCAL keeps the library's
    // symbols from serving libraries loaded later.
    return ::dlopen(procPath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The cast takes its type from the slot, so nothing checks the symbol against the declared
// signature. A missing symbol leaves the slot as it was.
template <typename F> bool resolve(void* handle, const char* name, F& slot)
{
    void* symbol = ::dlsym(handle, name);
    if (!symbol)
        return false;
    slot = reinterpret_cast<F>(symbol);
    return true;
}

bool resolveAll(void* handle)
{
    g_entries = {};
    // Stops at the first missing name and then leaves the table partly filled; initDLL empties it
    // in that case.
    return resolve(handle, "wkhtmltopdf_init", g_entries.init) &&
           resolve(handle, "wkhtmltopdf_create_global_settings", g_entries.create_global_settings) &&
           resolve(handle, "wkhtmltopdf_set_global_setting", g_entries.set_global_setting) &&
           resolve(handle, "wkhtmltopdf_create_object_settings", g_entries.create_object_settings) &&
           resolve(handle, "wkhtmltopdf_set_object_setting", g_entries.set_object_setting) &&
           resolve(handle, "wkhtmltopdf_create_converter", g_entries.create_converter) &&
           resolve(handle, "wkhtmltopdf_add_object", g_entries.add_object) &&
           resolve(handle, "wkhtmltopdf_convert", g_entries.convert) &&
           resolve(handle, "wkhtmltopdf_destroy_converter", g_entries.destroy_converter) &&
           resolve(handle, "wkhtmltopdf_destroy_global_settings", g_entries.destroy_global_settings) &&
           resolve(handle, "wkhtmltopdf_destroy_object_settings", g_entries.destroy_object_settings);
}

} // namespace

// Takes effect at the next load. A library already loaded is not exchanged, since initDLL then
// returns early.
void setLibraryConfig(TLibraryConfig config)
{
    g_config = std::move(config);
}

const TLibraryConfig& libraryConfig()
{
    return g_config;
}

void setLoaderSinks(TLoaderSinks sinks)
{
    g_sinks = sinks;
}

std::string sha256Hex(std::string_view bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (::EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xAF gives 10 and 15, hence "af".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

void* LoadWkHtmlToXLibrary(std::string& path)
{
    // Handed back before any check, so that initDLL can log the path of a failed load too.
    path = g_config.path;
    if (path.empty() || path.front() != '/')
        return nullptr;
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        return nullptr;

    std::string bytes;
    const bool read = readWholeFile(path, bytes);
    // The length is compared before the digest, so a file of the wrong size is not hashed. An
    // unreadable or oversized file ends in the same message as a wrong one.
    if (!read || (g_config.length >= 0 && static_cast<std::int64_t>(bytes.size()) != g_config.length) ||
        !sameDigest(sha256Hex(bytes), g_config.sha256)) {
        showErrorWithPath(kTextLibraryRefused, path);
        return nullptr;
    }
    void* handle = loadBytes(bytes);
    if (!handle)
        showErrorWithPath(kTextLibraryLoadFailed, path);
    return handle;
}

bool initDLL()
{
    // A loaded library is not initialised a second time; later calls only repeat the answer.
    if (WkHtmlToXHandle)
        return !WkHtmlToXInitFailed;
    std::string path;
    WkHtmlToXHandle = LoadWkHtmlToXLibrary(path);
    if (!WkHtmlToXHandle) {
        WkHtmlToXInitFailed = true;
        logEntry(3, Status::DllNotFound, {}, path);
        return false;
    }
    WkHtmlToXInitFailed = false;
    if (resolveAll(WkHtmlToXHandle)) {
        // Only the answer 1 counts as success; any other takes the same way out as a missing
        // function.
        if (g_entries.init(0) == 1)
            return true;
        logEntry(3, Status::DllError, "init()==false", path);
    }
    WkHtmlToXInitFailed = true;
    ::dlclose(WkHtmlToXHandle);
    WkHtmlToXHandle = nullptr;
    // The pointers lead into the library just unloaded, so they must go with it;
    // convertWithLibrary then sees an empty init and returns false.
    g_entries = {};
    logEntry(3, Status::DllFunctionNotFound, {}, path);
    return false;
}

bool WkHtmlToXLoaded()
{
    return WkHtmlToXHandle != nullptr;
}

void ReleaseWkHtmlToX() {}

// Gives the live table, not a copy: a reference kept by the caller shows null pointers after a
// failed initDLL or a reset.
const TEntryPoints& entryPoints()
{
    return g_entries;
}

// Configuration and sinks stay as they are; a test that needs others sets them itself.
void resetForTests()
{
    // Unloaded for real: a later load through a reused descriptor number must not find this one by its name.
    if (WkHtmlToXHandle)
        ::dlclose(WkHtmlToXHandle);
    WkHtmlToXHandle = nullptr;
    WkHtmlToXInitFailed = false;
    g_entries = {};
}

} // namespace wkHtmlToXDynamic
