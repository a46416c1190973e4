// Loading the wkhtmltox converter library in the helper's unit: only a file whose bytes match the configured
// digest (and length) is loaded; entry points and initialisation are set up once, and a failed attempt unloads the
// library so that the next one starts afresh. The library is a fake built beside the tests that logs its calls.
#include "output/wkhtmltox/WkHtmlToXDynamic.h"
#include "support/TestPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace wk = wkHtmlToXDynamic;

// Holds its own strings because the sink is handed string views, which need not outlive the call.
struct LogEntry {
    int level;
    Status code;
    std::string routine;
    std::string detail;
    std::string info;
};

// Kept outside the fixture so that the sinks can reach them without capturing anything. SetUp
// empties them, as they live on from test to test.
std::vector<std::pair<std::int32_t, std::string>> g_messages;
std::vector<LogEntry> g_entries;

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    // The search goes on one character after each hit, not after its end, so overlapping hits are
    // counted as well.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class WkHtmlToXLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The loaded state belongs to the unit and not to the fixture, so a library left from
        // another test has to go before this one sets its sinks and its log file.
        wk::resetForTests();
        g_messages.clear();
        g_entries.clear();
        wk::setLoaderSinks(
            {[](std::int32_t n, const std::string& path) { g_messages.emplace_back(n, path); },
             [](int level, Status c, std::string_view routine, std::string_view detail, std::string_view info) {
                 g_entries.push_back({level, c, std::string(routine), std::string(detail), std::string(info)});
             }});
        ::setenv("FAKE_WKHTMLTOX_LOG", logFile.c_str(), 1);
        ::unsetenv("FAKE_WKHTMLTOX_INIT");
    }
    void TearDown() override
    {
        // Undoes the loading, the sinks and the configuration, all of which would otherwise carry
        // over into the next test.
        wk::resetForTests();
        wk::setLoaderSinks({});
        wk::setLibraryConfig({});
        ::unsetenv("FAKE_WKHTMLTOX_LOG");
        ::unsetenv("FAKE_WKHTMLTOX_INIT");
    }

    // A copy of the fake library in the test's folder, configured with its own digest and length.
    std::string configure(const char* source = FAKE_WKHTMLTOX_LIB)
    {
        // Tests work on a copy so that they can change or delete it without harming the fake that
        // the other tests share.
        const std::string copy = temp.file("libwkhtmltox.so");
        const std::string bytes = testsupport::readFileBytes(source);
        testsupport::writeFileBytes(copy, bytes);
        // Digest and length come from the same bytes that were written, so this configuration is
        // accepted as it stands; refusal tests spoil it afterwards.
        wk::setLibraryConfig({copy, wk::sha256Hex(bytes), static_cast<std::int64_t>(bytes.size())});
        return copy;
    }
    std::string calls() const { return testsupport::readFileBytes(logFile); }

    // Must stay declared before logFile, whose initialiser asks it for a path; members are
    // initialised in the order of declaration.
    testsupport::TempDir temp;
    std::string logFile = temp.file("calls.log");
};

TEST_F(WkHtmlToXLoaderTest, MatchingLibraryIsLoadedAndInitialisedOnce)
{
    configure();
    EXPECT_FALSE(wk::WkHtmlToXLoaded());
    EXPECT_TRUE(wk::initDLL());
    EXPECT_TRUE(wk::initDLL());
    EXPECT_TRUE(wk::WkHtmlToXLoaded());
    // Two calls of initDLL but one line of each kind: the second call finds the library ready and
    // neither loads nor initialises it again.
    EXPECT_EQ(calls(), "loaded\ninit\t0\n");
    EXPECT_NE(wk::entryPoints().destroy_object_settings, nullptr);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_TRUE(g_entries.empty());
}

TEST_F(WkHtmlToXLoaderTest, DigestIsTheSha256OfTheBytes)
{
    // The well-known test vector for "abc". The digest is written as 64 lower-case hex digits.
    EXPECT_EQ(wk::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(WkHtmlToXLoaderTest, TheLoadedLibraryStaysWhenItsFileIsDeleted)
{
    const std::string path = configure();
    ASSERT_TRUE(wk::initDLL());
    std::filesystem::remove(path);
    // Once loaded, the file is not looked at again, so removing it does not turn a working
    // converter into a failure.
    EXPECT_TRUE(wk::initDLL());
    EXPECT_TRUE(wk::WkHtmlToXLoaded());
}

// How the configured file is spoilt, and whether the digest message names it.
struct RefusalCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get all
    // they need as parameters.
    void (*spoil)(wk::TLibraryConfig& config, const std::string& path);
    bool message;
};

// The message is expected where the file is there but does not pass the check of digest and
// length. With no file, no configuration or a relative path there is nothing to check, and only
// the log entry is written.
const RefusalCase kRefusals[] = {
    {"OneByteChanged",
     [](wk::TLibraryConfig&, const std::string& path) {
         std::string bytes = testsupport::readFileBytes(path);
         // Flips a single bit and keeps the length, so only the digest can give the change away.
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
         testsupport::writeFileBytes(path, bytes);
     },
     true},
    {"OtherLength", [](wk::TLibraryConfig& config, const std::string&) { ++config.length; }, true},
    {"OtherDigest", [](wk::TLibraryConfig& config, const std::string&) { config.sha256.assign(64, '0'); }, true},
    {"NoDigest", [](wk::TLibraryConfig& config, const std::string&) { config.sha256.clear(); }, true},
    {"MissingFile", [](wk::TLibraryConfig&, const std::string& path) { std::filesystem::remove(path); }, false},
    {"NotConfigured", [](wk::TLibraryConfig& config, const std::string&) { config = {}; }, false},
    {"RelativePath", [](wk::TLibraryConfig& config, const std::string&) { config.path = "libwkhtmltox.so"; }, false},
};

class LibraryRefusalTest : public WkHtmlToXLoaderTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(LibraryRefusalTest, IsNeverLoaded)
{
    const std::string path = configure();
    wk::TLibraryConfig config = wk::libraryConfig();
    GetParam().spoil(config, path);
    wk::setLibraryConfig(config);

    EXPECT_FALSE(wk::initDLL());
    EXPECT_FALSE(wk::WkHtmlToXLoaded());
    // The fake logs "loaded" as soon as it is loaded, so an empty log shows that the check comes
    // before the loading and not after it.
    EXPECT_EQ(calls(), "");
    if (GetParam().message) {
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0].first, wk::kTextLibraryRefused);
        EXPECT_EQ(g_messages[0].second, path);
    } else {
        EXPECT_TRUE(g_messages.empty());
    }
    ASSERT_EQ(g_entries.size(), 1u);
    EXPECT_EQ(g_entries[0].level, 3);
    EXPECT_EQ(g_entries[0].code, Status::DllNotFound);
    EXPECT_EQ(g_entries[0].routine, "wkHtmlToXDynamic.initDLL()");
    // The log names the path as configured: empty for NotConfigured and the bare file name for
    // RelativePath.
    EXPECT_EQ(g_entries[0].info, config.path);
}

// The names become part of the test names, so they must be unique and consist of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WkHtmlToXLoaderTest, FileTheSystemCannotLoadGivesTheLoadMessage)
{
    const std::string path = temp.file("libwkhtmltox.so");
    testsupport::writeFileBytes(path, "not a library");
    // The digest matches and the length -1 is not held against the 13 bytes of the file, so the
    // check passes and the failure comes from the system's loader. That is why another message is
    // expected than for a refused file.
    wk::setLibraryConfig({path, wk::sha256Hex("not a library"), -1});
    EXPECT_FALSE(wk::initDLL());
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].first, wk::kTextLibraryLoadFailed);
    EXPECT_EQ(g_messages[0].second, path);
}

TEST_F(WkHtmlToXLoaderTest, MissingEntryPointUnloadsAndTheNextCallTriesAgain)
{
    const std::string path = configure(FAKE_WKHTMLTOX_NOENTRY_LIB);
    EXPECT_FALSE(wk::initDLL());
    EXPECT_FALSE(wk::WkHtmlToXLoaded());
    ASSERT_EQ(g_entries.size(), 1u);
    EXPECT_EQ(g_entries[0].code, Status::DllFunctionNotFound);
    EXPECT_EQ(g_entries[0].level, 3);
    EXPECT_EQ(g_entries[0].info, path);

    // The second "loaded" in the log shows that the first attempt had let go of the library; had
    // it stayed loaded, the fake would not have logged again.
    EXPECT_FALSE(wk::initDLL());
    // Never initialised, loaded twice.
    EXPECT_EQ(calls(), "loaded\nloaded\n");
    EXPECT_EQ(g_entries.size(), 2u);
}

TEST_F(WkHtmlToXLoaderTest, FailedInitialisationLogsBothCodesAndUnloads)
{
    configure();
    ::setenv("FAKE_WKHTMLTOX_INIT", "0", 1);
    EXPECT_FALSE(wk::initDLL());
    EXPECT_FALSE(wk::WkHtmlToXLoaded());
    // A failed initialisation leaves two entries: first the library's own error with the detail,
    // then the general one that initDLL could not finish.
    ASSERT_EQ(g_entries.size(), 2u);
    EXPECT_EQ(g_entries[0].code, Status::DllError);
    EXPECT_EQ(g_entries[0].detail, "init()==false");
    EXPECT_EQ(g_entries[1].code, Status::DllFunctionNotFound);

    ::unsetenv("FAKE_WKHTMLTOX_INIT");
    // The same process succeeds as soon as the fake allows it, so the failure is not remembered.
    // Both attempts load and initialise, hence two of each line in the log.
    EXPECT_TRUE(wk::initDLL());
    EXPECT_EQ(countOf(calls(), "loaded\n"), 2u);
    EXPECT_EQ(countOf(calls(), "init\t0\n"), 2u);
}

} // namespace
