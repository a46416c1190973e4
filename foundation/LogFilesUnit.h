#pragma once
// Append-only log files in a shared data folder: the yearly history logs and the monthly change logs. A
// TLogFilesList maps a short key (a year, a month) to one TLogFile, which keeps a buffer of encoded lines not yet
// appended to the disk file and, once a reader asked for them, all its lines in memory (decoded, UTF-8). Writing
// never reads a file: a save appends, whatever the size of the log. Several workstations append to the same files;
// every disk access happens under the data store's write-access lock, and a file that another workstation changed
// is read again before its lines are used.
#include "foundation/LogAccess.h"
#include "foundation/LogLineCodec.h"
#include "foundation/StringList.h"
#include "foundation/FileCtrl2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Where the error "log file cannot be read" is shown; the default shows numbered text 221 and the file name in
// an error box. Tests count the reports.
using TLogFileErrorReport = void (*)(const std::string& fileName);
void setLogFileErrorReport(TLogFileErrorReport report);

// Told of the bytes read from a log file (a whole load, a scan of its tail); tests see what a save reads. nullptr:
// none.
using TLogReadObserver = void (*)(const std::string& fileName, std::int64_t bytes);
void setLogReadObserver(TLogReadObserver observer);

// The size of a log file on disk; 0 when there is none.
std::int64_t logFileSize(const std::string& fileName);

// Something a user of a file attaches to it (the history's receipt index); dropped whenever the file is re-read.
class TLogFileIndex
{
public:
    virtual ~TLogFileIndex() = default;
};

class TLogFilesList;

class TLogFile
{
public:
    TLogFile(TLogFilesList* owner, std::string fileName, std::string key, bool disabled);
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Adds its encoded form to the buffer (and the line, UTF-8, to the lines when a reader has them); outside an
    // update bracket the buffer is written once it passes 80000 bytes. The file is not read. False when a reader found
    // the file unreadable (the line is kept and written once it can be read).
    bool addLineText(std::string_view text, bool encipher);
    // Appends the buffer to the disk file under the write-access lock. False while disabled, while the lock
    // cannot be had, or after an I/O error - the buffer then stays for the next attempt. Unless silent, a file
    // that cannot be read is reported. A failed append whose bytes could not be cut back (appendToLogFile) may have
    // left buffered lines in the file: the next attempt looks for them there first and writes only the others.
    bool flush(bool silent);
    // Appends the lines straight to the disk file in one write, past the buffer and update brackets. True once
    // they are there; otherwise nothing of them stays here: the caller keeps the lines and offers them again.
    // progress is told how many of the texts are written, now and then. ownFrom: the size noted before an earlier
    // append of these lines that a kill may have cut short (appendToLogFile). left (when given) receives where a failed
    // append left some of them in the file (appendToLogFile); from -1: none of them is there (the lock was not had,
    // the append did not begin or was cut back).
    bool appendLinesNow(const std::vector<std::string>& texts, bool encipher,
                        const std::function<void(std::int64_t done, std::int64_t total)>& progress = {},
                        std::int64_t ownFrom = -1, TLogAppendLeft* left = nullptr);
    // The buffered lines (their text), left where they are. progress is told how many bytes of the buffer are
    // taken apart, now and then: a save that changed every record of a large client buffers a hundred megabytes.
    std::vector<std::string>
    bufferedLines(const std::function<void(std::int64_t done, std::int64_t total)>& progress = {}) const;
    // The bytes of the buffered lines.
    std::size_t bufferedSize() const { return m_buffer.size(); }
    // Hands over the first count buffered lines (their text; all by default) to a caller that writes them itself;
    // later ones stay buffered. The lines are read anew from the disk on their next use.
    std::vector<std::string>
    takeBufferedLines(std::size_t count = SIZE_MAX,
                      const std::function<void(std::int64_t done, std::int64_t total)>& progress = {});
    // Drops the buffered lines after the first count (lines of a change that was not saved).
    void dropBufferedLinesAfter(std::size_t count);
    // How far a read of the file got: done of total steps, now and then.
    using TReadSteps = std::function<void(std::int64_t done, std::int64_t total)>;
    // The lines, read again first when the file changed on disk; the buffered lines follow those of the disk. A read
    // tells progress how far it got.
    const TStringList& getLines(const TReadSteps& progress = {});
    // Reads the file (a no-op when unchanged on disk). A missing file gives no lines.
    bool load();
    // Which of the texts the disk file holds from the line that holds byte offset from on (where their append began,
    // or a size noted before it), up to to (the end of a failed append's bytes, TLogAppendLeft; -1: the file's end):
    // one streaming pass under the write-access lock that keeps nothing in memory. The texts were appended in their
    // order: a line answers the next text not found yet only, and a line reaching past to is another writer's. An empty
    // span (to at from: an append that wrote nothing) holds none of them. An offset past the end (a file rewritten
    // shorter) reads the file from its start. All false when there is no file; empty (none known) when the lock cannot
    // be had or the file does not read: the caller must not take the texts as missing.
    std::vector<bool> findLines(std::int64_t from, const std::vector<std::string>& texts, std::int64_t to = -1);
    // The same for a size an earlier version noted with the piece of a line the file ended in, which may lie inside a
    // line, on a line's start or at the end: each line of the file answers one of equal texts, and the first texts
    // standing in their order right before that line count too.
    std::vector<bool> findLinesSinceEarlierSize(std::int64_t from, const std::vector<std::string>& texts);
    // Writes all lines anew as one whole file (enciphered when asked), under the caller's write access.
    bool rewriteFile(const TLogWriteAccess& access, bool encipher);
    // True without a file name; false when never loaded; else whether size, time and identity are as last seen.
    bool isUnchanged() const;

    const std::string& fileName() const { return m_fileName; }
    const std::string& key() const { return m_key; }
    TLogFilesList* owner() const { return m_owner; }
    bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled) { m_disabled = disabled; }
    bool bad() const { return m_bad; }
    bool loaded() const { return m_loaded; }
    std::int64_t bufferedBytes() const { return static_cast<std::int64_t>(m_buffer.size()); }
    int bufferedLineCount() const;
    // Counts the times the buffer was emptied (written, handed over, dropped): a caller that counted the buffered
    // lines tells them from later ones while it is unchanged.
    std::uint64_t bufferGeneration() const { return m_bufferGeneration; }
    const TFileSizeAndTime& fileStamp() const { return m_fileStamp; }
    // Where a failed append of the buffer that could not be cut back left its bytes (the file may hold buffered lines
    // there); from is -1 when none did. A caller that takes the buffered lines over searches for them there.
    const TLogAppendLeft& leftInFile() const { return m_left; }

    TLogFileIndex* index() const { return m_index.get(); }
    void setIndex(std::unique_ptr<TLogFileIndex> index) { m_index = std::move(index); }

private:
    bool loadLocked(bool report, const TReadSteps& progress = {});
    void clear();
    bool dropBufferedLinesInFile();

    std::string m_fileName;
    std::string m_key;
    TLogFilesList* m_owner;
    TStringList m_lines;
    bool m_loaded = false;
    bool m_disabled = false;
    bool m_bad = false;
    TFileSizeAndTime m_fileStamp;
    std::string m_buffer;
    std::uint64_t m_bufferGeneration = 0;
    TLogAppendLeft m_left;
    std::unique_ptr<TLogFileIndex> m_index;
};

class TLogFilesList
{
public:
    TLogFilesList() = default;
    ~TLogFilesList();
    TLogFilesList(const TLogFilesList&) = delete;
    TLogFilesList& operator=(const TLogFilesList&) = delete;

    // A change of any of the four drops all files (writing their buffers); the same values keep them.
    void setLocation(std::string_view folder, std::string_view prefix, std::string_view extension, bool yearSubfolder);
    // folder + ("yyyy/" with yearSubfolder) + prefix + key + extension; empty without key, extension or folder.
    void buildFileName(std::string& fileName, std::string_view key) const;
    std::string buildFileName(std::string_view key) const;
    // The file of exactly this key; with create a new one when there is none (nullptr when no name can be built).
    TLogFile* findOrAdd(std::string_view key, bool create);
    // Adds a line to the key's file; outside an update bracket the file is written at once.
    bool addLine(std::string_view key, std::string_view text, bool encipher);
    const TStringList* getLines(std::string_view key, const TLogFile::TReadSteps& progress = {});
    void flushAll(bool force, bool resetUpdates);
    void setEnabled(bool enabled);
    void beginUpdate() { ++m_updateCount; }
    // Never below 0; writes the buffers when the outermost bracket closes.
    void endUpdate();
    void clearFiles();

    const std::string& folder() const { return m_folder; }
    const std::string& prefix() const { return m_prefix; }
    const std::string& extension() const { return m_extension; }
    bool yearSubfolder() const { return m_yearSubfolder; }
    int updateCount() const { return m_updateCount; }
    bool disabled() const { return m_disabled; }
    int count() const { return static_cast<int>(m_files.size()); }
    TLogFile* file(int index) const;

private:
    std::string m_folder;
    std::string m_prefix;
    std::string m_extension;
    bool m_yearSubfolder = false;
    int m_updateCount = 0;
    bool m_disabled = false;
    std::vector<std::unique_ptr<TLogFile>> m_files;
};

// Decodes every line of a loaded list in place inside one update bracket.
void decodeLogLines(TStringList& lines, const TLogFile::TReadSteps& progress = {});
