#include "refresh/ChangesFile.h"

#include "common/AtomicFile.h"

#include <QFile>
#include <QList>

#include <nlohmann/json.hpp>

namespace phv::refresh {

namespace {

using nlohmann::ordered_json;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

ordered_json changesObject(const std::vector<FieldChange>& changes)
{
    ordered_json object = ordered_json::object();
    for (const FieldChange& change : changes)
        object[utf8(change.field)] = ordered_json::array({utf8(change.oldValue), utf8(change.newValue)});
    return object;
}

bool readChanges(const ordered_json& object, const char* member, std::vector<FieldChange>* changes)
{
    if (!object.contains(member))
        return true;
    const ordered_json& found = object.at(member);
    if (!found.is_object())
        return false;
    for (const auto& [field, pair] : found.items()) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
            return false;
        changes->push_back({QString::fromStdString(field), QString::fromStdString(pair[0].get<std::string>()),
                            QString::fromStdString(pair[1].get<std::string>())});
    }
    return true;
}

QString textMember(const ordered_json& object, const char* member)
{
    const auto found = object.find(member);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

QString changesFileName()
{
    return QStringLiteral("changes.jsonl");
}

QByteArray reportText(const std::vector<PlaceChange>& report)
{
    QByteArray text;
    for (const PlaceChange& change : report) {
        ordered_json line;
        line["status"] = utf8(statusName(change.status));
        line["placeId"] = utf8(change.placeId);
        line["name"] = utf8(change.name);
        line["address"] = utf8(change.address);
        if (!change.changes.empty() || change.status == Status::Changed)
            line["changes"] = changesObject(change.changes);
        if (!change.ratingChanges.empty())
            line["ratingChanges"] = changesObject(change.ratingChanges);
        // A broken UTF-16 text must not end the program: its bad characters are replaced.
        text += QByteArray::fromStdString(line.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
        text += '\n';
    }
    return text;
}

bool writeReport(const QString& path, const std::vector<PlaceChange>& report, QString* error)
{
    return phv::writeFileAtomically(path, reportText(report), error);
}

bool parseReport(const QByteArray& text, std::vector<PlaceChange>* report, QString* error)
{
    std::vector<PlaceChange> read;
    const QList<QByteArray> lines = text.split('\n');
    for (int number = 1; number <= lines.size(); ++number) {
        const QByteArray line = lines[number - 1].trimmed();
        if (line.isEmpty())
            continue;
        const ordered_json object =
            ordered_json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
        PlaceChange change;
        const bool good = object.is_object() && statusFromName(textMember(object, "status"), &change.status) &&
                          readChanges(object, "changes", &change.changes) &&
                          readChanges(object, "ratingChanges", &change.ratingChanges);
        if (!good) {
            if (error)
                *error = QStringLiteral("line %1 is not a change of the report").arg(number);
            return false;
        }
        change.placeId = textMember(object, "placeId");
        change.name = textMember(object, "name");
        change.address = textMember(object, "address");
        read.push_back(change);
    }
    *report = std::move(read);
    return true;
}

bool readReport(const QString& path, std::vector<PlaceChange>* report, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return parseReport(file.readAll(), report, error);
}

} // namespace phv::refresh
