#pragma once
// Duplicate keys: CRC-32 of a place's name + address, the in-memory key list of the current
// project and its key file rutaPROYECTO + "hash.txt" (one signed decimal key per CR LF line,
// appended to while a run goes on, never rewritten in place).

#include <QFile>
#include <QSet>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

class DuplicateKeys
{
public:
    DuplicateKeys();
    ~DuplicateKeys();
    DuplicateKeys(const DuplicateKeys&) = delete;
    DuplicateKeys& operator=(const DuplicateKeys&) = delete;

    // CRC-32 (zlib) of the UTF-8 bytes of name immediately followed by address, as a signed
    // 32-bit number. 0 means the place has no key.
    static int32_t keyFor(const QString& name, const QString& address);

    static QString keyFilePath(const QString& projectFolder); // folder + "hash.txt"

    // The key file tasks; `projectFolder` is rutaPROYECTO in force at the call.
    // "crear": create the key file empty (replacing an old one) and keep it open.
    bool create(const QString& projectFolder);
    // "append": open the key file (created when missing), positioned at its end.
    bool openAppend(const QString& projectFolder);
    // "add": the key goes to the list; with reopen the file is opened first and closed
    // afterwards. When the file cannot be opened the key is kept in memory only. A key of
    // 0 is ignored. Returns true when the key reached the file.
    bool add(int32_t key, bool reopen, const QString& projectFolder);
    // "volcar": open the key file (created when missing) and replace the list with its
    // keys (blank lines skipped). A file that cannot be opened leaves the list as it was.
    bool load(const QString& projectFolder);
    // "close".
    void close();

    bool isOpen() const;
    bool contains(int32_t key) const;
    // Key of name + address and whether it is already in the list (never for key 0).
    bool isDuplicate(const QString& name, const QString& address, int32_t* key = nullptr) const;

    // While deferred, "add" keeps keys in memory (duplicates are still recognised) and holds
    // them back from the key file until writePending(): the search run writes a place's key
    // only once its row is in the workbook, so a crash in between never makes the continued
    // run reject a place that was never stored.
    void setDeferFileWrites(bool defer) { m_deferFileWrites = defer; }
    bool writePending(const QString& projectFolder);
    void dropPending() { m_pending.clear(); }
    int pendingCount() const { return m_pending.size(); }

    const QVector<int32_t>& keys() const { return m_keys; }
    // The list becomes `keys`, without a key file: nothing pending, the file closed.
    void setKeys(const QVector<int32_t>& keys);
    void clearKeys()
    {
        m_keys.clear();
        m_index.clear();
    }

private:
    bool openFile(const QString& projectFolder, bool truncate);
    void seekToEnd();
    void remember(int32_t key);
    bool writeKey(int32_t key, bool reopen, const QString& projectFolder);
    QVector<int32_t> m_keys; // in the order added
    QSet<int32_t> m_index;   // the same keys, for the duplicate check
    std::unique_ptr<QFile> m_file;
    bool m_deferFileWrites = false;
    QVector<int32_t> m_pending;
};
