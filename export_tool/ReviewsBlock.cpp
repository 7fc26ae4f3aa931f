/*
 * Runs expat over a reviews block and collects each review as three decoded texts. Nesting depth
 * says what an element is: 1 the list, 2 a review, 3 one of its values. The three handlers share
 * one ParseState, which gathers the current review and appends it to the caller's vector when its
 * element ends.
 */
#include "export_tool/ReviewsBlock.h"

#include <cstring>
#include <expat.h>

namespace {

struct ParseState
{
    std::vector<STRopinion>* reviews = nullptr;
    int depth = 0;
    // Points at one of the three buffers below while a known value element is open, otherwise
    // null.
    QByteArray* target = nullptr;
    QByteArray user;
    QByteArray stars;
    QByteArray comment;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**)
{
    auto* state = static_cast<ParseState*>(data);
    ++state->depth;
    if (state->depth == 2) {
        // A review that lacks a value must not inherit it from the review before.
        state->user.clear();
        state->stars.clear();
        state->comment.clear();
    } else if (state->depth == 3) {
        if (std::strcmp(name, "user") == 0)
            state->target = &state->user;
        else if (std::strcmp(name, "stars") == 0)
            state->target = &state->stars;
        else if (std::strcmp(name, "userComment") == 0)
            state->target = &state->comment;
    }
}

void XMLCALL onEnd(void* data, const XML_Char*)
{
    auto* state = static_cast<ParseState*>(data);
    if (state->depth == 3) {
        state->target = nullptr;
    } else if (state->depth == 2) {
        // Stored line breaks are CR; the XML parser hands them over as LF.
        auto text = [](const QByteArray& bytes) {
            QString value = QString::fromUtf8(bytes);
            value.replace(QLatin1Char('\n'), QLatin1Char('\r'));
            return value;
        };
        state->reviews->push_back({text(state->user), text(state->stars), text(state->comment)});
    }
    --state->depth;
}

void XMLCALL onText(void* data, const XML_Char* text, int length)
{
    auto* state = static_cast<ParseState*>(data);
    // Expat may deliver one text in several pieces, so each is appended; text between or nested
    // below the value elements is dropped.
    if (state->target && state->depth == 3)
        state->target->append(text, length);
}

} // namespace

bool parseReviewsBlock(const QString& block, std::vector<STRopinion>& reviews)
{
    reviews.clear();
    // Without the "<reviews>" and "</reviews>" wrapping; every review becomes an element
    // of one list.
    QString inner = block.mid(9);
    // For "<reviews></reviews>", mid(9) leaves 10 characters and this leaves none.
    inner.chop(qMin<int>(10, inner.size()));
    inner.replace(QLatin1String("review>"), QLatin1String("element>"));
    const QByteArray document = "<list>" + inner.toUtf8() + "</list>";

    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return false;
    ParseState state;
    state.reviews = &reviews;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool ok = XML_Parse(parser, document.constData(), int(document.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // Reviews completed before the error were already appended, so they are removed again.
    if (!ok)
        reviews.clear();
    return ok;
}
