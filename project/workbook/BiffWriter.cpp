#include "project/workbook/BiffWriter.h"

#include "project/workbook/Workbook.h"
#include "project/workbook/WorkbookInternal.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace phv::workbook::detail {

namespace {

constexpr int MaxRecordBody = 8224;
constexpr quint16 RecBof = 0x0809;
constexpr quint16 RecEof = 0x000A;
constexpr quint16 RecSst = 0x00FC;
constexpr quint16 RecContinue = 0x003C;
constexpr quint16 RecExtSst = 0x00FF;
constexpr quint16 RecLabelSst = 0x00FD;
constexpr quint16 RecRow = 0x0208;
constexpr quint16 RecNumber = 0x0203;
// Index among the XF records of writeWorkbookStream: the fifteen style formats written first take
// 0 to 14, so the cell format is 15. An XF added before it shifts this number.
constexpr quint16 CellXf = 15; // the one cell format: general, bottom aligned, no wrapping

// Collects numbers low byte first, as BIFF and compound files store them: u16(0x0809) appends 09
// 08.
class Bytes
{
public:
    QByteArray data;
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v)
    {
        u8(quint8(v & 0xFF));
        u8(quint8(v >> 8));
    }
    void u32(quint32 v)
    {
        u16(quint16(v & 0xFFFF));
        u16(quint16(v >> 16));
    }
    void raw(const QByteArray& bytes) { data.append(bytes); }
    void zeros(int n) { data.append(QByteArray(n, '\0')); }
};

void record(Bytes& out, quint16 type, const QByteArray& body)
{
    out.u16(type);
    out.u16(quint16(body.size()));
    out.raw(body);
}

QByteArray bofBody(quint16 kind)
{
    Bytes b;
    b.u16(0x0600);
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(6);
    return b.data;
}

// ShortXLUnicodeString (8-bit length), stored as UTF-16.
QByteArray shortUnicode(const QString& text)
{
    Bytes b;
    b.u8(quint8(text.size()));
    b.u8(1);
    for (QChar c : text)
        b.u16(c.unicode());
    return b.data;
}

QByteArray fontBody()
{
    Bytes b;
    b.u16(200);    // 10 point
    b.u16(0);      // no attributes
    b.u16(0x7FFF); // automatic colour
    b.u16(400);    // normal weight
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u8(5);
    b.u8(0);
    b.raw("Arial");
    return b.data;
}

QByteArray xfBody(bool style)
{
    Bytes b;
    b.u16(0);                       // font 0
    b.u16(0);                       // number format "General"
    b.u16(style ? 0xFFF5 : 0x0001); // style XF / locked cell XF with parent 0
    b.u8(0x20);                     // bottom aligned, no text wrapping
    b.u8(0);
    b.u8(0);
    b.u8(style ? 0x00 : 0xF8);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0);
    return b.data;
}

// Returns null, with *error set, when the temporary file cannot be opened. QTemporaryFile deletes
// its file when destroyed, so the storage vanishes with its owner.
std::unique_ptr<QIODevice> makeStorage(bool onDisk, QString* error)
{
    if (onDisk) {
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/phv_xls_XXXXXX"));
        if (!file->open()) {
            *error =
                QStringLiteral("cannot create a temporary file in %1: %2").arg(QDir::tempPath(), file->errorString());
            return nullptr;
        }
        return file;
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    return buffer;
}

// Copies the whole source to the current position of the target, which lets writeWorkbookStream
// append piece after piece. A negative count from read is an error, zero the end.
bool copyDevice(QIODevice& from, QIODevice& to)
{
    if (!from.seek(0))
        return false;
    char buffer[65536];
    qint64 got;
    while ((got = from.read(buffer, sizeof buffer)) > 0) {
        if (to.write(buffer, got) != got)
            return false;
    }
    return got == 0;
}

} // namespace

// What a sheet gathers until finish. rowEnd and colEnd are one past the last used cell, and the
// bounds cover just cells with text, while lastRowWritten also moves for rows without any.
struct BiffWriter::SheetData
{
    QString name;
    std::unique_ptr<QIODevice> cells;
    int lastRowWritten = -1;
    quint32 firstRow = 0;
    quint32 rowEnd = 0;
    quint16 firstCol = 0xFFFF;
    quint16 colEnd = 0;
    bool any = false;
};

BiffWriter::BiffWriter(bool onDisk) : m_onDisk(onDisk)
{
    m_strings = makeStorage(onDisk, &m_error);
    m_stringRecord.reserve(MaxRecordBody);
    m_stringRecord.append(QByteArray(8, '\0')); // total and unique counts, filled in at the end
}

BiffWriter::~BiffWriter() = default;

int BiffWriter::addSheet(const QString& name)
{
    auto sheet = std::make_unique<SheetData>();
    sheet->name = name.left(31);
    sheet->cells = makeStorage(m_onDisk, &m_error);
    if (!sheet->cells || !m_strings)
        return -1;
    m_sheets.push_back(std::move(sheet));
    return int(m_sheets.size()) - 1;
}

void BiffWriter::flushStringRecord()
{
    Bytes header;
    header.u16(m_firstStringRecord ? RecSst : RecContinue);
    header.u16(quint16(m_stringRecord.size()));
    m_strings->write(header.data);
    m_strings->write(m_stringRecord);
    m_stringRecord.clear();
    m_firstStringRecord = false;
}

// Appends a text to the string table, or finds it there, and returns its index for a LABELSST
// cell. Texts of up to 64 characters can be shared; longer ones get a new entry at each use.
quint32 BiffWriter::addString(const QString& text)
{
    ++m_totalStrings;
    const bool shareable = text.size() <= 64;
    if (shareable) {
        auto found = m_shortStrings.constFind(text);
        if (found != m_shortStrings.cend())
            return found.value();
    }
    const quint32 index = m_uniqueStrings++;
    if (shareable) {
        // Bounded, so memory stays flat however many rows a book gets: once full, the table
        // starts over and a text seen before it was emptied gets a second entry, which the
        // format allows.
        if (m_shortStrings.size() >= MaxSharedShortStrings)
            m_shortStrings.clear();
        m_shortStrings.insert(text, index);
    }

    // One character above 0xFF makes the text two bytes wide throughout. Surrogates are above it
    // too, so the replacement character used below has room.
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
    const int charSize = wide ? 2 : 1;
    // The header of a string (length and flags) and its first character never split.
    if (m_stringRecord.size() + 3 + (text.isEmpty() ? 0 : charSize) > MaxRecordBody)
        flushStringRecord();
    // Every eighth entry is remembered for EXTSST, with its offset in the string storage and its
    // offset in its record. The 4 is the record header not yet written: the first string, after
    // the 8 count bytes, gives 12 and 12. This must follow the flush above, which changes both
    // numbers.
    if (index % 8 == 0)
        m_stringMarks.emplace_back(quint32(m_strings->pos() + 4 + m_stringRecord.size()),
                                   quint16(4 + m_stringRecord.size()));
    Bytes head;
    head.u16(quint16(text.size()));
    head.u8(wide ? 1 : 0);
    m_stringRecord.append(head.data);
    int done = 0;
    const int n = text.size();
    while (done < n) {
        int room = (MaxRecordBody - m_stringRecord.size()) / charSize;
        // A new record starts when nothing fits, or when one place is left and a surrogate pair
        // needs two.
        if (room == 0 || (room == 1 && done + 1 < n && text[done].isHighSurrogate())) {
            flushStringRecord();
            m_stringRecord.append(char(wide ? 1 : 0)); // a continued string repeats its flags
            // After the flags byte a fresh record takes 8223 narrow or 4111 wide characters.
            room = (MaxRecordBody - 1) / charSize;
        }
        int take = std::min(room, n - done);
        // Readers decode each piece on its own: a surrogate pair stays in one piece.
        if (take < n - done && take > 1 && text[done + take - 1].isHighSurrogate())
            --take;
        const int at = m_stringRecord.size();
        m_stringRecord.resize(at + take * charSize);
        char* out = m_stringRecord.data() + at;
        const QChar* in = text.constData() + done;
        for (int i = 0; i < take; ++i) {
            // A surrogate without its partner becomes U+FFFD. The neighbours are tested against
            // the whole text, not the piece, so a pair is recognised wherever the piece begins.
            ushort u = in[i].unicode();
            if (in[i].isHighSurrogate() ? !(done + i + 1 < n && in[i + 1].isLowSurrogate())
                                        : in[i].isLowSurrogate() && !(done + i > 0 && in[i - 1].isHighSurrogate()))
                u = QChar::ReplacementCharacter;
            if (wide) {
                out[2 * i] = char(u & 0xFF);
                out[2 * i + 1] = char(u >> 8);
            } else {
                out[i] = char(u);
            }
        }
        done += take;
    }
    return index;
}

bool BiffWriter::writeRow(int sheetIndex, int row, const std::vector<std::pair<int, QString>>& cells,
                          const std::vector<std::optional<double>>& numbers)
{
    if (sheetIndex < 0 || sheetIndex >= int(m_sheets.size())) {
        m_error = QStringLiteral("no sheet %1").arg(sheetIndex);
        return false;
    }
    SheetData& sheet = *m_sheets[size_t(sheetIndex)];
    if (row <= sheet.lastRowWritten || row >= XlsMaxRows) {
        m_error = row >= XlsMaxRows
                      ? QStringLiteral("row %1 is beyond the %2 rows of an XLS sheet").arg(row).arg(XlsMaxRows)
                      : QStringLiteral("row %1 comes after row %2").arg(row).arg(sheet.lastRowWritten);
        return false;
    }
    std::vector<std::pair<int, QString>> kept;
    int previousCol = -1;
    for (const auto& cell : cells) {
        if (cell.first <= previousCol || cell.first >= XlsMaxCols) {
            m_error = QStringLiteral("column %1 of row %2 is out of order or beyond the %3 columns of an XLS sheet")
                          .arg(cell.first)
                          .arg(row)
                          .arg(XlsMaxCols);
            return false;
        }
        previousCol = cell.first;
        if (!cell.second.isEmpty())
            kept.push_back(cell);
    }
    sheet.lastRowWritten = row;
    if (kept.empty())
        return true;
    const quint16 first = quint16(kept.front().first);
    const quint16 end = quint16(kept.back().first + 1);
    Bytes out;
    Bytes rowBody;
    rowBody.u16(quint16(row));
    rowBody.u16(first);
    rowBody.u16(end);
    rowBody.u16(0x00FF); // default height
    rowBody.u16(0);
    rowBody.u16(0);
    rowBody.u32(0x000F0100);
    record(out, RecRow, rowBody.data);
    for (const auto& [col, text] : kept) {
        Bytes body;
        body.u16(quint16(row));
        body.u16(quint16(col));
        body.u16(CellXf);
        if (size_t(col) < numbers.size() && numbers[size_t(col)]) {
            const double value = *numbers[size_t(col)];
            quint64 bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            body.u32(quint32(bits & 0xFFFFFFFFu));
            body.u32(quint32(bits >> 32));
            record(out, RecNumber, body.data);
            continue;
        }
        body.u32(addString(text));
        record(out, RecLabelSst, body.data);
    }
    if (sheet.cells->write(out.data) != out.data.size()) {
        m_error = QStringLiteral("cannot write temporary data: %1").arg(sheet.cells->errorString());
        return false;
    }
    if (!sheet.any) {
        sheet.firstRow = quint32(row);
        sheet.any = true;
    }
    sheet.rowEnd = quint32(row + 1);
    sheet.firstCol = std::min(sheet.firstCol, first);
    sheet.colEnd = std::max(sheet.colEnd, end);
    return true;
}

// Lays the stream out as globals, sheet list, string table, EXTSST with the end record, then the
// sheets. The small pieces are built in memory before anything is written to out, because the
// sheet list holds absolute positions of sheets that come after it.
bool BiffWriter::writeWorkbookStream(QIODevice& out, quint32* streamSize)
{
    // Globals up to the sheet list.
    Bytes head;
    record(head, RecBof, bofBody(0x0005));
    record(head, 0x00E1, QByteArray("\xB0\x04", 2)); // INTERFACEHDR, UTF-16
    record(head, 0x00E2, QByteArray());              // INTERFACEEND
    record(head, 0x0042, QByteArray("\xB0\x04", 2)); // CODEPAGE 1200
    {
        Bytes w;
        for (quint16 v : {quint16(0x01E0), quint16(0x005A), quint16(0x3FCF), quint16(0x2A4E), quint16(0x0038),
                          quint16(0), quint16(0), quint16(1), quint16(0x0258)})
            w.u16(v);
        record(head, 0x003D, w.data); // WINDOW1
    }
    record(head, 0x0022, QByteArray(2, '\0'));       // DATEMODE 1900
    record(head, 0x000E, QByteArray("\x01\x00", 2)); // PRECISION as displayed off
    for (int i = 0; i < 5; ++i)
        record(head, 0x0031, fontBody()); // FONT (index 4 is never used by the readers)
    for (int i = 0; i < 15; ++i)
        record(head, 0x00E0, xfBody(true));
    record(head, 0x00E0, xfBody(false));
    // The length is given because the bytes begin with zero, where a plain literal would end.
    record(head, 0x0293, QByteArray("\x00\x80\x00\xFF", 4)); // STYLE "Normal"

    // Needed before the entries exist, as the strings come after them. It must match the
    // BOUNDSHEET records built below: 4 header bytes, 6 fixed bytes and the name, so 24 for
    // "sheet1".
    quint32 sheetListSize = 0;
    for (const auto& sheet : m_sheets)
        sheetListSize += 4 + 6 + quint32(shortUnicode(sheet->name).size());

    // Strings: close the last record and fill in the counts.
    flushStringRecord();
    const qint64 end = m_strings->pos();
    // Skips the SST record header to overwrite the eight zero bytes set aside by the constructor.
    if (!m_strings->seek(4))
        return false;
    Bytes counts;
    counts.u32(m_totalStrings);
    counts.u32(m_uniqueStrings);
    m_strings->write(counts.data);
    m_strings->seek(end);
    const quint32 stringsSize = quint32(end);
    const quint32 stringsAt = quint32(head.data.size()) + sheetListSize;

    // EXTSST: every dsst-th string, at most 1024 buckets.
    Bytes ext;
    // Takes marks at a wider step once there are more than 1024: 3000 marks give step 3, so a
    // bucket covers 24 strings and there are 1000 buckets. The full 1024 make a body of 8194
    // bytes, which still fits one record.
    const quint32 step = std::max<quint32>(1, (quint32(m_stringMarks.size()) + 1023) / 1024);
    ext.u16(quint16(std::min<quint32>(8 * step, 0xFFFF)));
    for (size_t i = 0; i < m_stringMarks.size(); i += step) {
        ext.u32(stringsAt + m_stringMarks[i].first);
        ext.u16(m_stringMarks[i].second);
        ext.u16(0);
    }
    Bytes tail;
    record(tail, RecExtSst, ext.data);
    record(tail, RecEof, QByteArray());

    quint32 position = stringsAt + stringsSize + quint32(tail.data.size());
    std::vector<QByteArray> sheetHeads;
    Bytes sheetList;
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        const SheetData& sheet = *m_sheets[i];
        Bytes sheetHead;
        record(sheetHead, RecBof, bofBody(0x0010));
        Bytes dims;
        dims.u32(sheet.any ? sheet.firstRow : 0);
        dims.u32(sheet.any ? sheet.rowEnd : 0);
        dims.u16(sheet.any ? sheet.firstCol : 0);
        dims.u16(sheet.any ? sheet.colEnd : 0);
        dims.u16(0);
        record(sheetHead, 0x0200, dims.data); // DIMENSIONS
        Bytes window;
        window.u16(i == 0 ? 0x06B6 : 0x00B6);
        window.u16(0);
        window.u16(0);
        window.u16(0x0040);
        window.u16(0);
        window.u16(0);
        window.u16(0);
        window.u16(0);
        window.u16(0);
        record(sheetHead, 0x023E, window.data); // WINDOW2

        Bytes entry;
        entry.u32(position);
        entry.u8(0); // visible
        entry.u8(0); // worksheet
        entry.raw(shortUnicode(sheet.name));
        record(sheetList, 0x0085, entry.data); // BOUNDSHEET
        // Must add up to what the loop at the end writes for a sheet: its head, its cells and a
        // 4-byte EOF record.
        position += quint32(sheetHead.data.size()) + quint32(sheet.cells->size()) + 4;
        sheetHeads.push_back(sheetHead.data);
    }
    *streamSize = position;

    bool ok = out.write(head.data) == head.data.size() && out.write(sheetList.data) == sheetList.data.size() &&
              copyDevice(*m_strings, out) && out.write(tail.data) == tail.data.size();
    for (size_t i = 0; ok && i < m_sheets.size(); ++i) {
        Bytes eof;
        record(eof, RecEof, QByteArray());
        ok = out.write(sheetHeads[i]) == sheetHeads[i].size() && copyDevice(*m_sheets[i]->cells, out) &&
             out.write(eof.data) == eof.data.size();
    }
    return ok;
}

bool BiffWriter::finish(const QString& path)
{
    if (!m_error.isEmpty() && (!m_strings || m_sheets.empty()))
        return false;
    if (m_sheets.empty() && addSheet(QStringLiteral("sheet1")) < 0)
        return false;

    // The workbook stream goes into temporary storage first: its size fixes the layout.
    QString storageError;
    std::unique_ptr<QIODevice> stream = makeStorage(m_onDisk, &storageError);
    quint32 size = 0;
    if (!stream || !writeWorkbookStream(*stream, &size)) {
        m_error = storageError.isEmpty() ? QStringLiteral("cannot build the workbook stream") : storageError;
        return false;
    }
    // Streams under 4096 bytes would belong in the mini stream; padding keeps one layout.
    const quint32 paddedSize = std::max<quint32>(size, 4096);
    const quint32 streamSectors = (paddedSize + 511) / 512;
    const quint32 dirSectors = 1;
    quint32 fatSectors = 1, difatSectors = 0;
    // The FAT has an entry for each sector, its own and the DIFAT's included, so the sizes are
    // worked out again until they agree. With 1000 stream sectors the FAT goes from 1 to 8 sectors
    // and stays there. The header lists 109 FAT sectors; beyond that, a DIFAT sector lists 127
    // more. The counts never shrink between rounds, so the loop ends.
    for (;;) {
        const quint32 total = streamSectors + dirSectors + fatSectors + difatSectors;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    // Sector numbers follow the order in which the file is written below, and the 512-byte header
    // is not counted: sector 0 is the start of the stream.
    const quint32 dirStart = streamSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;
    constexpr quint32 EndOfChain = 0xFFFFFFFE, FreeSect = 0xFFFFFFFF, FatSect = 0xFFFFFFFD, DifSect = 0xFFFFFFFC;

    Bytes header;
    header.raw(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    header.zeros(16);
    header.u16(0x003E);
    header.u16(0x0003);
    header.u16(0xFFFE);
    header.u16(9);
    header.u16(6);
    header.zeros(6);
    header.u32(0);
    header.u32(fatSectors);
    header.u32(dirStart);
    header.u32(0);
    header.u32(4096);
    header.u32(EndOfChain);
    header.u32(0);
    header.u32(difatSectors ? difatStart : EndOfChain);
    header.u32(difatSectors);
    for (quint32 i = 0; i < 109; ++i)
        header.u32(i < fatSectors ? fatStart + i : FreeSect);

    Bytes dir;
    auto entry = [&](const QString& name, quint8 type, quint32 child, quint32 start, quint32 length) {
        const int at = dir.data.size();
        for (QChar c : name)
            dir.u16(c.unicode());
        dir.zeros(64 - 2 * name.size());
        // The name's length is in bytes with its terminator: "Workbook" gives 18.
        dir.u16(name.isEmpty() ? 0 : quint16(2 * name.size() + 2));
        dir.u8(type);
        dir.u8(1); // black
        dir.u32(FreeSect);
        dir.u32(FreeSect);
        dir.u32(child);
        dir.zeros(16 + 4 + 8 + 8);
        dir.u32(start);
        dir.u32(length);
        dir.u32(0);
        Q_ASSERT(dir.data.size() - at == 128);
    };
    entry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // The length is the padded one, as a value under 4096 would send readers to the mini stream;
    // the added zeros lie after the last EOF record.
    entry(QStringLiteral("Workbook"), 2, FreeSect, 0, paddedSize);
    entry(QString(), 0, FreeSect, 0, 0);
    entry(QString(), 0, FreeSect, 0, 0);

    const QString temporary = siblingTemporaryPath(path);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot create %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    bool ok = file.write(header.data) == 512 && copyDevice(*stream, file);
    // Measured from the real size, not the padded one: 1000 bytes are filled up by 3096 to eight
    // sectors.
    const qint64 padding = qint64(streamSectors) * 512 - size;
    ok = ok && file.write(QByteArray(int(padding), '\0')) == padding && file.write(dir.data) == 512;

    Bytes fat;
    const quint32 fatEntries = fatSectors * 128;
    for (quint32 s = 0; s < fatEntries && ok; ++s) {
        // An entry names the sector after s in its chain. With 10 stream sectors, entries 0 to 8
        // hold 1 to 9, entry 9 and the directory's entry 10 end their chains, entry 11 marks the
        // FAT itself and the rest are free.
        quint32 v = FreeSect;
        if (s < streamSectors)
            v = s + 1 == streamSectors ? EndOfChain : s + 1;
        else if (s == dirStart)
            v = EndOfChain;
        else if (s >= fatStart && s < difatStart)
            v = FatSect;
        else if (s >= difatStart && s < difatStart + difatSectors)
            v = DifSect;
        fat.u32(v);
        if (fat.data.size() >= 65536) {
            ok = file.write(fat.data) == fat.data.size();
            fat.data.clear();
        }
    }
    ok = ok && file.write(fat.data) == fat.data.size();
    // Continues the header's list: the first DIFAT sector has places for FAT sectors 109 to 235,
    // and its last number leads to the next DIFAT sector or ends the chain.
    for (quint32 d = 0; d < difatSectors && ok; ++d) {
        Bytes sector;
        for (quint32 k = 0; k < 127; ++k) {
            const quint32 fatIndex = 109 + d * 127 + k;
            sector.u32(fatIndex < fatSectors ? fatStart + fatIndex : FreeSect);
        }
        sector.u32(d + 1 < difatSectors ? difatStart + d + 1 : EndOfChain);
        ok = file.write(sector.data) == 512;
    }
    ok = ok && file.flush();
    if (!ok) {
        m_error = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        file.close();
        QFile::remove(temporary);
        return false;
    }
    file.close();
    return replaceFile(temporary, path, &m_error);
}

} // namespace phv::workbook::detail
