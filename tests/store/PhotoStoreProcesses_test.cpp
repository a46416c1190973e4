// Two workstations as real processes storing photos in one store. Each helper answers one line per command, so
// the test orders every step; nothing sleeps.
#include "support/TestSupport.h"

#include "store/AccessProtectUnit.h"
#include "store/BinDatabaseUnit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

class PhotoWorkstation
{
public:
    PhotoWorkstation(const std::string& store, const std::string& lockFile)
    {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            const std::string prog = std::string(TEST_PROGS_DIR) + "/store_photostore";
            ::execl(prog.c_str(), prog.c_str(), store.c_str(), lockFile.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = ::fdopen(toChild[1], "w");
        m_out = ::fdopen(fromChild[0], "r");
        m_ready = readLine() == "ready";
    }
    ~PhotoWorkstation()
    {
        if (m_in)
            std::fclose(m_in); // end of input ends the helper, which closes (flushes) its store
        if (m_out)
            std::fclose(m_out);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    PhotoWorkstation(const PhotoWorkstation&) = delete;
    PhotoWorkstation& operator=(const PhotoWorkstation&) = delete;

    bool ready() const { return m_ready; }
    std::string send(const std::string& command)
    {
        std::fprintf(m_in, "%s\n", command.c_str());
        std::fflush(m_in);
        return readLine();
    }

private:
    std::string readLine()
    {
        std::string line;
        for (int c = std::fgetc(m_out); c != EOF && c != '\n'; c = std::fgetc(m_out))
            line += static_cast<char>(c);
        return line;
    }

    pid_t m_pid = -1;
    FILE* m_in = nullptr;
    FILE* m_out = nullptr;
    bool m_ready = false;
};

std::string blockText(const std::string& store, std::int32_t id)
{
    TBinDatabase db;
    std::string bytes;
    if (!db.open(store) || !db.readBlob(id, bytes))
        return "<none>";
    return bytes;
}

TEST(PhotoStoreProcesses, BothWorkstationsPhotosSurvive)
{
    testsupport::TempDir dir;
    const std::string store = dir.file("Images/Persons.bdb");
    const std::string lock = dir.file("Data.wpf");
    PhotoWorkstation anna(store, lock);
    PhotoWorkstation bert(store, lock);
    ASSERT_TRUE(anna.ready());
    ASSERT_TRUE(bert.ready());
    ASSERT_EQ(anna.send("open"), "open 1");
    ASSERT_EQ(bert.send("open"), "open 1");

    // Both have read the empty store; each stores a photo, then each flushes.
    ASSERT_EQ(anna.send("write 12 photo of twelve"), "write 1");
    ASSERT_EQ(bert.send("write 120 photo of hundred twenty"), "write 1");
    ASSERT_EQ(anna.send("flush"), "flush 1");
    ASSERT_EQ(bert.send("flush"), "flush 1");
    EXPECT_EQ(blockText(store, 12), "photo of twelve");
    EXPECT_EQ(blockText(store, 120), "photo of hundred twenty");

    // While bert holds the write access, anna's flush is refused and her change stays pending.
    ASSERT_EQ(anna.send("write 13 photo of thirteen"), "write 1");
    ASSERT_EQ(bert.send("hold"), "hold 1");
    EXPECT_EQ(anna.send("flush"), "flush 0");
    EXPECT_EQ(blockText(store, 13), "<none>");
    ASSERT_EQ(bert.send("release"), "release");
    EXPECT_EQ(anna.send("flush"), "flush 1");
    EXPECT_EQ(blockText(store, 13), "photo of thirteen");
    EXPECT_EQ(blockText(store, 120), "photo of hundred twenty");
    EXPECT_EQ(anna.send("read 120"), "read 1 photo of hundred twenty");
}

} // namespace
