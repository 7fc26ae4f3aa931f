#pragma once
// The built-in texts of our own, beside the numbered messages (ids from msg::OwnTextFirst,
// common/MessageIds.h), and the keys a language file translates them under.

namespace phv::language {

struct OwnText
{
    const char* key; // "Message_" and the id's name in MessageIds.h
    const char* english;
    const char* spanish;
};

// nullptr for an id outside msg::OwnTextFirst .. msg::OwnTextEnd - 1.
const OwnText* ownText(int id);

} // namespace phv::language
