/*
 * Reads the cells of a BIFF8 XLS workbook directly from its bytes. open loads the file,
 * readCompoundFile follows the container's sector chains to gather the workbook stream in
 * m_stream, and readGlobals takes the sheet list and, through readStrings, the shared strings from
 * it. After that, cursor places a Cursor at the start of a sheet and Cursor::next hands out its
 * cells one at a time; measure uses such a walk to find the used size. Cursors read m_stream and
 * m_strings through a pointer to the reader, so it must outlive them and not be reopened while
 * they are in use.
 */
#include "project/workbook/XlsReader.h"

#include "project/workbook/WorkbookInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace phv::workbook::detail {

namespace {

// Stands in place of a next sector number at the end of a FAT, DIFAT or mini FAT chain.
constexpr quint32 EndOfChain = 0xFFFFFFFE;

// Built byte by byte, so it works at any alignment and host byte order. There is no bounds check
// in this helper or in the ones below: the caller must know that the bytes exist.
quint16 u16(const QByteArray& data, size_t at)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
    return quint16(p[0] | (p[1] << 8));
}

quint32 u32(const QByteArray& data, size_t at)
{
    return quint32(u16(data, at)) | (quint32(u16(data, at + 2)) << 16);
}

double f64(const QByteArray& data, size_t at)
{
    // The bit pattern is put together as an integer and copied, which avoids reading a double
    // through an unaligned pointer.
    quint64 bits = quint64(u32(data, at)) | (quint64(u32(data, at + 4)) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Unpacks a number stored in 32 bits. Bit 1 tells whether the upper 30 bits are a signed integer
// or the top of a double, and bit 0 asks for a division by 100. For example 0x134B has both bits
// set, and 0x134B >> 2 is 1234, so the result is 12.34; 0x3FF00000 has neither and gives 1.0.
double rkValue(quint32 rk)
{
    double value;
    if (rk & 2) {
        // The cast to signed comes before the shift so that the sign is kept: 0xFFFFFFFE gives -1.
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100.0 : value;
}

// Reads `count` characters stored 8-bit (Latin-1) or 16-bit.
QString characters(const QByteArray& data, size_t at, int count, bool wide)
{
    // The caller must have checked that count characters, of one or two bytes each, lie inside the
    // data.
    QString out(count, Qt::Uninitialized);
    QChar* dst = out.data();
    const auto* p = reinterpret_cast<const uchar*>(data.constData()) + at;
    for (int i = 0; i < count; ++i)
        dst[i] = wide ? QChar(ushort(p[2 * i] | (p[2 * i + 1] << 8))) : QChar(ushort(p[i]));
    return out;
}

QString damaged(const QString& path, const QString& what)
{
    return QStringLiteral("damaged XLS workbook (%1): %2").arg(what, QDir::toNativeSeparators(path));
}

} // namespace

// Runs the stages in order and stops at the first that fails, leaving its text in *error, which
// must not be null. Earlier content is dropped first, since the stages below append to these
// members.
bool XlsReader::open(const QString& path, QString* error)
{
    m_path = path;
    m_stream.clear();
    m_sheets.clear();
    m_strings.clear();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        *error = QStringLiteral("file not found: %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray data = file.readAll();
    // The header fields are later read without further checks, which relies on these 512 bytes
    // being there. The messages tell an empty file, a damaged compound file and a foreign format
    // apart.
    if (data.size() < 512 || !data.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        *error = data.isEmpty() ? QStringLiteral("not a workbook (empty file): %1").arg(QDir::toNativeSeparators(path))
                 : data.startsWith(QByteArray("\xD0\xCF\x11\xE0", 4))
                     ? damaged(path, QStringLiteral("truncated compound file"))
                     : QStringLiteral("not an XLS workbook: %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return readCompoundFile(data, error) && readGlobals(error);
}

// Each step needs the one before it: the sector size, the list of FAT sectors, the FAT itself, the
// directory, and last the workbook stream that the directory points to.
bool XlsReader::readCompoundFile(const QByteArray& file, QString* error)
{
    // Sizes are stored as powers of two, so 9 means 512-byte sectors. The mini sector shift must
    // be 6 because the mini stream code below works with a fixed 64 bytes.
    const quint16 sectorShift = u16(file, 30);
    const quint16 miniShift = u16(file, 32);
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) {
        *error = damaged(m_path, QStringLiteral("unknown sector size"));
        return false;
    }
    const size_t sectorSize = size_t(1) << sectorShift;
    // Rounds up so that a partial last sector is counted: 1100 bytes with 512-byte sectors give
    // (588 + 511) / 512 = 2. sectorAt then refuses that partial sector.
    const size_t sectorCount = (size_t(file.size()) - 512 + sectorSize - 1) / sectorSize;
    // A sector's data must lie inside the file; the last sector may be short in truncated
    // files, which is reported when it is read.
    auto sectorAt = [&](quint32 sector) -> qint64 {
        if (sector >= sectorCount)
            return -1;
        const qint64 at = qint64(512) + qint64(sector) * qint64(sectorSize);
        return at + qint64(sectorSize) <= file.size() ? at : -1;
    };

    // The FAT: sector numbers from the header and the DIFAT chain.
    const quint32 fatCount = u32(file, 44);
    std::vector<quint32> fatSectors;
    // The header has room for 109 FAT sector numbers. With 512-byte sectors these map 109 * 128 =
    // 13952 sectors, about 7 MB; larger files go on in the DIFAT chain.
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(file, size_t(76 + 4 * i)));
    quint32 difat = u32(file, 68);
    size_t guard = 0;
    // The guard ends a chain that loops back on itself, as a sound chain cannot have more links
    // than the file has sectors.
    while (fatSectors.size() < fatCount && difat != EndOfChain && guard++ <= sectorCount) {
        const qint64 at = sectorAt(difat);
        if (at < 0) {
            *error = damaged(m_path, QStringLiteral("DIFAT outside the file"));
            return false;
        }
        // The last entry of a DIFAT sector is the number of the next one, so 512 bytes carry 127
        // FAT sector numbers.
        const size_t perSector = sectorSize / 4 - 1;
        for (size_t k = 0; k < perSector && fatSectors.size() < fatCount; ++k)
            fatSectors.push_back(u32(file, size_t(at) + 4 * k));
        difat = u32(file, size_t(at) + 4 * perSector);
    }
    if (fatSectors.size() < fatCount || fatCount == 0) {
        *error = damaged(m_path, QStringLiteral("incomplete FAT"));
        return false;
    }
    std::vector<quint32> fat;
    fat.reserve(fatSectors.size() * sectorSize / 4);
    // The entries are joined in list order, so that fat[s] is the number of the sector that
    // follows sector s.
    for (quint32 sector : fatSectors) {
        const qint64 at = sectorAt(sector);
        if (at < 0) {
            *error = damaged(m_path, QStringLiteral("truncated file"));
            return false;
        }
        for (size_t k = 0; k < sectorSize / 4; ++k)
            fat.push_back(u32(file, size_t(at) + 4 * k));
    }
    // Joins the sectors of a chain into out. A limit of size_t(-1) means that the length is not
    // known and the chain is read to its end. Any other limit must be reached, and the surplus of
    // the last sector is cut off: a limit of 1300 reads three 512-byte sectors, 1536 bytes, and
    // keeps 1300.
    auto readChain = [&](quint32 start, size_t limit, QByteArray* out) -> bool {
        out->clear();
        quint32 sector = start;
        size_t steps = 0;
        while (sector != EndOfChain && size_t(out->size()) < limit) {
            const qint64 at = sectorAt(sector);
            // Special FAT marks are far above any real sector number and fail in sectorAt. The
            // step count stops a looping chain.
            if (at < 0 || sector >= fat.size() || ++steps > sectorCount)
                return false;
            out->append(file.constData() + at, int(sectorSize));
            sector = fat[sector];
        }
        if (size_t(out->size()) < limit && limit != size_t(-1))
            return false;
        if (size_t(out->size()) > limit)
            out->truncate(int(limit));
        return true;
    };

    QByteArray directory;
    if (!readChain(u32(file, 48), size_t(-1), &directory)) {
        *error = damaged(m_path, QStringLiteral("truncated directory"));
        return false;
    }
    int workbookEntry = -1;
    bool oldFormat = false;
    // Directory entries are 128 bytes long: the name comes first, its byte length is at 64, the
    // type at 66 (2 is a stream), the first sector at 116 and the size at 120.
    for (int i = 0; i * 128 + 128 <= directory.size(); ++i) {
        const size_t at = size_t(i) * 128;
        // The cap keeps a damaged length inside the 64-byte name field. The stored length includes
        // the closing null, so "Workbook" has 18 bytes and 18 / 2 - 1 = 8 characters; the max in
        // the next line covers a length of 0.
        const int nameBytes = std::min<int>(u16(directory, at + 64), 64);
        const QString name = characters(directory, at, std::max(0, nameBytes / 2 - 1), true);
        const quint8 type = quint8(directory[int(at + 66)]);
        if (type == 2 && name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0)
            workbookEntry = i;
        // This flag only chooses the error text; a file with both streams is read through
        // "Workbook".
        if (type == 2 && name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0)
            oldFormat = true;
    }
    if (workbookEntry < 0) {
        *error =
            oldFormat
                ? QStringLiteral("XLS workbooks older than Excel 97 are not supported: %1")
                      .arg(QDir::toNativeSeparators(m_path))
                : QStringLiteral("not an XLS workbook (no workbook stream): %1").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    const size_t entryAt = size_t(workbookEntry) * 128;
    const quint32 start = u32(directory, entryAt + 116);
    const size_t size = u32(directory, entryAt + 120);
    // The header field at 56 is the size below which a stream is kept in the mini stream.
    if (size < u32(file, 56)) {
        // Small streams live in the mini stream, addressed through the mini FAT.
        QByteArray miniStream, miniFatBytes;
        // Entry 0 of the directory is the root, whose start sector and size describe the mini
        // stream; hence 116 and 120 without an entry offset.
        if (!readChain(u32(directory, 116), u32(directory, 120), &miniStream) ||
            !readChain(u32(file, 60), size_t(-1), &miniFatBytes)) {
            *error = damaged(m_path, QStringLiteral("truncated mini stream"));
            return false;
        }
        quint32 sector = start;
        size_t steps = 0;
        // The same walk as in readChain, but in 64-byte units inside miniStream. Both the data and
        // the link to the next unit are checked before they are read, and a loop ends after as
        // many steps as there are units: 100 for a mini stream of 6400 bytes.
        while (sector != EndOfChain && size_t(m_stream.size()) < size) {
            const size_t at = size_t(sector) * 64;
            if (at + 64 > size_t(miniStream.size()) || size_t(sector) * 4 + 4 > size_t(miniFatBytes.size()) ||
                ++steps > size_t(miniStream.size()) / 64) {
                *error = damaged(m_path, QStringLiteral("broken mini stream chain"));
                return false;
            }
            m_stream.append(miniStream.constData() + at, 64);
            sector = u32(miniFatBytes, size_t(sector) * 4);
        }
        if (size_t(m_stream.size()) < size) {
            *error = damaged(m_path, QStringLiteral("short workbook stream"));
            return false;
        }
        m_stream.truncate(int(size));
    } else if (!readChain(start, size, &m_stream)) {
        *error = damaged(m_path, QStringLiteral("truncated workbook stream"));
        return false;
    }
    return true;
}

// Walks the records of the first substream, each made of a 2-byte type, a 2-byte length and the
// body. String table pieces are only noted on the way and decoded after the walk, because one
// string may run from a record into the next.
bool XlsReader::readGlobals(QString* error)
{
    const size_t n = size_t(m_stream.size());
    // The stream has to begin with a BOF record (0x0809) that carries version 0x0600. The size
    // test stands first, so the reads after it stay inside the stream.
    if (n < 8 || u16(m_stream, 0) != 0x0809 || u16(m_stream, 2) < 4 || u16(m_stream, 4) != 0x0600) {
        *error = QStringLiteral("only Excel 97-2003 (BIFF8) XLS workbooks are supported: %1")
                     .arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    std::vector<std::pair<size_t, size_t>> stringPieces; // (offset, length) of SST and its CONTINUEs
    bool inStrings = false;
    size_t pos = 0;
    while (pos + 4 <= n) {
        const quint16 type = u16(m_stream, pos);
        const size_t length = u16(m_stream, pos + 2);
        const size_t body = pos + 4;
        if (body + length > n) {
            *error = damaged(m_path, QStringLiteral("record beyond the end of the stream"));
            return false;
        }
        if (type == 0x000A) // EOF of the globals
            break;
        // A FILEPASS record means that the record bodies after it are encrypted, so nothing useful
        // could be decoded.
        if (type == 0x002F) {
            *error = QStringLiteral("password-protected XLS workbooks cannot be read: %1")
                         .arg(QDir::toNativeSeparators(m_path));
            return false;
        }
        if (type == 0x00FC) {
            inStrings = true;
            stringPieces.clear();
            stringPieces.emplace_back(body, length);
        } else if (type == 0x003C && inStrings) {
            stringPieces.emplace_back(body, length);
        } else {
            // Any other record closes the string table, so a later CONTINUE that extends something
            // else is not taken for string data.
            inStrings = false;
            // The body holds the stream offset of the sheet, a visibility byte that is not looked
            // at, the kind, the name length in characters and the width flag. Hidden sheets are
            // therefore listed like visible ones.
            if (type == 0x0085 && length >= 8) {
                SheetEntry sheet;
                sheet.offset = u32(m_stream, body);
                const quint8 kind = quint8(m_stream[int(body + 5)]);
                const int count = quint8(m_stream[int(body + 6)]);
                const bool wide = quint8(m_stream[int(body + 7)]) & 1;
                // A name that would run past its record stays empty, but the sheet is still
                // listed, so the indexes of later sheets do not shift.
                if (body + 8 + size_t(count) * (wide ? 2 : 1) <= body + length)
                    sheet.name = characters(m_stream, body + 8, count, wide);
                // The indexes given to cursor and measure count worksheets alone: a chart sheet
                // between two worksheets takes no number.
                if (kind == 0) // worksheets only; charts and macro sheets hold no cells we read
                    m_sheets.push_back(sheet);
            }
        }
        pos = body + length;
    }
    if (m_sheets.empty()) {
        *error = QStringLiteral("not an XLS workbook: it lists no sheets: %1").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    // A book without a string table is valid, for instance one that holds only numbers.
    return stringPieces.empty() || readStrings(stringPieces, error);
}

// Decodes the string table across its pieces, which must not be empty; piece and at are the read
// position that the lambdas share. Cells refer to strings by index, so no entry may be left out,
// and damage fails the whole table instead of shifting the rest.
bool XlsReader::readStrings(const std::vector<std::pair<size_t, size_t>>& pieces, QString* error)
{
    size_t piece = 0;
    size_t at = pieces[0].first;
    auto left = [&]() { return pieces[piece].first + pieces[piece].second - at; };
    auto nextPiece = [&]() -> bool {
        if (piece + 1 >= pieces.size())
            return false;
        ++piece;
        at = pieces[piece].first;
        return true;
    };
    // Plain bytes (counts, run lists) may continue in the next record without a marker.
    auto readBytes = [&](size_t count, QByteArray* out) -> bool {
        // With 4 bytes left and 10 wanted, this takes 4, moves to the next piece and takes 6. A
        // null out only skips the bytes.
        while (count) {
            if (left() == 0 && !nextPiece())
                return false;
            const size_t take = std::min(count, left());
            if (out)
                out->append(m_stream.constData() + at, int(take));
            at += take;
            count -= take;
        }
        return true;
    };
    QByteArray head;
    if (!readBytes(8, &head)) {
        *error = damaged(m_path, QStringLiteral("short string table"));
        return false;
    }
    // The first four bytes count the uses of strings in the book and are not needed; the second
    // four count the entries stored here.
    const quint32 unique = u32(head, 4);
    // The count comes from the file, so the memory reserved up front is capped at 1048576 entries.
    // Longer tables still load and grow as they are read.
    m_strings.reserve(std::min<quint32>(unique, 1u << 20));
    for (quint32 i = 0; i < unique; ++i) {
        QByteArray fields;
        if (!readBytes(3, &fields)) {
            *error = damaged(m_path, QStringLiteral("string table ends early"));
            return false;
        }
        int count = u16(fields, 0);
        // Bit 0 means 16-bit characters, bit 3 announces formatting runs and bit 2 phonetic data.
        // Their sizes stand before the characters, run count first, so the order of the two reads
        // below matters.
        const quint8 flags = quint8(fields[2]);
        bool wide = flags & 0x01;
        quint32 runs = 0, extra = 0;
        if (flags & 0x08) {
            QByteArray b;
            if (!readBytes(2, &b))
                return (*error = damaged(m_path, QStringLiteral("string table ends early")), false);
            runs = u16(b, 0);
        }
        if (flags & 0x04) {
            QByteArray b;
            if (!readBytes(4, &b))
                return (*error = damaged(m_path, QStringLiteral("string table ends early")), false);
            extra = u32(b, 0);
        }
        QString text;
        text.reserve(count);
        while (count > 0) {
            if (left() == 0) {
                // A string continued in the next record repeats its 8/16-bit flag.
                if (!nextPiece() || left() == 0)
                    return (*error = damaged(m_path, QStringLiteral("string table ends early")), false);
                // The new flag may differ from the one before: a string can begin with 8-bit
                // characters and go on with 16-bit ones, so each stretch is decoded at its own
                // width.
                wide = quint8(m_stream[int(at)]) & 0x01;
                ++at;
            }
            // With 5 bytes left and 16-bit characters, 2 fit. If the string needs more, the next
            // round finds 1 byte, takes 0 and reports the split character rather than looping
            // forever.
            const int fit = int(left() / (wide ? 2 : 1));
            const int take = std::min(fit, count);
            if (take == 0)
                return (*error = damaged(m_path, QStringLiteral("split character in the string table")), false);
            text += characters(m_stream, at, take, wide);
            at += size_t(take) * (wide ? 2 : 1);
            count -= take;
        }
        // Runs take 4 bytes each. They and the phonetic data are skipped so that at stands on the
        // next string.
        if (!readBytes(size_t(runs) * 4 + extra, nullptr))
            return (*error = damaged(m_path, QStringLiteral("string table ends early")), false);
        m_strings.push_back(std::move(text));
    }
    return true;
}

// Prepares a walk over one sheet; the reader must have been opened successfully. The stored offset
// is accepted only if a BOF record stands there, and the cursor begins right behind that record.
bool XlsReader::cursor(int index, Cursor* cursor, QString* error) const
{
    if (index < 0 || index >= int(m_sheets.size())) {
        *error = QStringLiteral("the workbook has no sheet %1: %2").arg(index).arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    const size_t at = m_sheets[size_t(index)].offset;
    if (at + 8 > size_t(m_stream.size()) || u16(m_stream, at) != 0x0809) {
        *error = damaged(m_path, QStringLiteral("sheet start not found"));
        return false;
    }
    *cursor = Cursor();
    cursor->m_reader = this;
    cursor->m_pos = at + 4 + u16(m_stream, at + 2);
    return true;
}

// Moves on to the next cell record and decodes it. False means the end of the sheet, or a failure
// if error() has a text. Cells come in stored order; other records, blank cells among them, and
// records too short for their type are passed over. *row and *col are also written for records
// that are then skipped, so they count only after true.
bool XlsReader::Cursor::next(int* row, int* col, Cell* cell)
{
    const QByteArray& s = m_reader->m_stream;
    const size_t n = size_t(s.size());
    // Cells left over from a MULRK record come first, as m_pos already stands behind that record.
    if (m_mulLeft > 0) {
        *row = m_mulRow;
        *col = m_mulCol++;
        *cell = Cell{CellType::Number, numberText(rkValue(u32(s, m_mulAt + 2)))};
        // An entry is a 2-byte format index and a 4-byte RK value, hence the + 2 above and the
        // step of 6.
        m_mulAt += 6;
        --m_mulLeft;
        return true;
    }
    while (m_pos + 4 <= n) {
        const quint16 type = u16(s, m_pos);
        const size_t length = u16(s, m_pos + 2);
        const size_t body = m_pos + 4;
        if (body + length > n) {
            m_error = damaged(m_reader->m_path, QStringLiteral("record beyond the end of the stream"));
            return false;
        }
        // Moved before the body is decoded, so a continue or break below goes on with the next
        // record. At the end of a sheet it also passes the EOF, so a caller must stop at the first
        // false: another call would read on into what follows.
        m_pos = body + length;
        if (type == 0x000A || type == 0x0809) // EOF, or the next substream
            return false;
        // Cell records begin with row, column and format index, two bytes each; anything shorter
        // cannot be a cell.
        if (length < 6)
            continue;
        *row = u16(s, body);
        *col = u16(s, body + 2);
        switch (type) {
        case 0x00FD: // LABELSST
            if (length >= 10) {
                const quint32 index = u32(s, body + 6);
                if (index >= m_reader->m_strings.size()) {
                    m_error = damaged(m_reader->m_path, QStringLiteral("cell refers to a missing string"));
                    return false;
                }
                *cell = Cell{CellType::String, m_reader->m_strings[index]};
                return true;
            }
            break;
        case 0x0204: // LABEL
        case 0x00D6: // RSTRING
            if (length >= 9) {
                const int count = u16(s, body + 6);
                const bool wide = quint8(s[int(body + 8)]) & 1;
                if (9 + size_t(count) * (wide ? 2 : 1) <= length) {
                    *cell = Cell{CellType::String, characters(s, body + 9, count, wide)};
                    return true;
                }
            }
            break;
        case 0x0203: // NUMBER
            if (length >= 14) {
                *cell = Cell{CellType::Number, numberText(f64(s, body + 6))};
                return true;
            }
            break;
        case 0x027E: // RK
            if (length >= 10) {
                *cell = Cell{CellType::Number, numberText(rkValue(u32(s, body + 6)))};
                return true;
            }
            break;
        case 0x00BD: // MULRK: several RK values in one row
            if (length >= 12) {
                m_mulRow = *row;
                m_mulCol = *col;
                m_mulAt = body + 4;
                // Besides 6 bytes per cell the body holds the row, the first column and the last
                // column, 2 bytes each: a length of 24 gives (24 - 6) / 6 = 3 cells.
                m_mulLeft = int((length - 6) / 6);
                // The length test ensures at least one cell, so this call returns from the branch
                // at the top and goes only one level deep.
                return next(row, col, cell);
            }
            break;
        case 0x0205: // BOOLERR
            if (length >= 8) {
                const quint8 value = quint8(s[int(body + 6)]);
                // The last byte tells an error from a boolean. The error codes are not told apart.
                if (quint8(s[int(body + 7)]))
                    *cell = Cell{CellType::Error, QStringLiteral("#ERROR")};
                else
                    *cell = Cell{CellType::Boolean, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
                return true;
            }
            break;
        case 0x0006: // FORMULA: its cached result
            if (length >= 14) {
                // A numeric result fills these 8 bytes with a double. If the top two bytes are
                // 0xFFFF, the first byte names another kind of result instead: 0 for a string, 1
                // for a boolean, 3 for an empty string.
                if (u16(s, body + 12) != 0xFFFF) {
                    *cell = Cell{CellType::Number, numberText(f64(s, body + 6))};
                    return true;
                }
                const quint8 kind = quint8(s[int(body + 6)]);
                if (kind == 1) {
                    *cell =
                        Cell{CellType::Boolean, s[int(body + 8)] ? QStringLiteral("TRUE") : QStringLiteral("FALSE")};
                    return true;
                }
                if (kind == 0 && m_pos + 4 <= n && u16(s, m_pos) == 0x0207) { // the STRING record follows
                    const size_t strBody = m_pos + 4;
                    const size_t strLength = u16(s, m_pos + 2);
                    if (strLength >= 3 && strBody + strLength <= n) {
                        const int count = u16(s, strBody);
                        const bool wide = quint8(s[int(strBody + 2)]) & 1;
                        // The count is limited to what the record holds: 13 bytes of 16-bit text
                        // leave room for (13 - 3) / 2 = 5 characters.
                        const int fit = int((strLength - 3) / (wide ? 2 : 1));
                        *cell = Cell{CellType::String, characters(s, strBody + 3, std::min(count, fit), wide)};
                        // The STRING record belongs to this cell, so the next call starts behind
                        // it.
                        m_pos = strBody + strLength;
                        return true;
                    }
                }
                if (kind == 3) {
                    *cell = Cell{CellType::String, QString(QLatin1String(""))};
                    return true;
                }
            }
            break;
        default:
            break;
        }
    }
    // Reached only when no further record header fits and no EOF was met. One to three leftover
    // bytes count as a sheet that ends early.
    if (m_pos < n) {
        m_error = damaged(m_reader->m_path, QStringLiteral("sheet ends early"));
    } else if (m_error.isEmpty()) {
        m_error = damaged(m_reader->m_path, QStringLiteral("sheet has no end"));
    }
    return false;
}

// Finds the used size from the cells themselves, at the cost of decoding the whole sheet. A single
// cell at row 4, column 2, counted from 0, gives 5 rows and 3 columns; a sheet without cells gives
// 0 and 0. The outputs are set only on success.
bool XlsReader::measure(int index, int* rows, int* cols, QString* error) const
{
    Cursor walk;
    if (!cursor(index, &walk, error))
        return false;
    int row = 0, col = 0, lastRow = 0, lastCol = 0;
    Cell cell;
    while (walk.next(&row, &col, &cell)) {
        lastRow = std::max(lastRow, row + 1);
        lastCol = std::max(lastCol, col + 1);
    }
    // next returns false both at the end and on damage, so only the error text shows whether the
    // size is complete.
    if (!walk.error().isEmpty()) {
        *error = walk.error();
        return false;
    }
    *rows = lastRow;
    *cols = lastCol;
    return true;
}

} // namespace phv::workbook::detail
