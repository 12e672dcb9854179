// Security descriptors written as Windows writes them in text (the security
// descriptor definition language, SDDL), laid out as the self-relative bytes
// GetNamedSecurityInfoW hands over: tests state a folder's permissions the way
// `icacls` and PowerShell show a real one. Only what file system descriptors
// use is understood; anything else is a test's mistake and stops it.
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/sim/sim_state.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Token {
    const wchar_t* text;
    std::uint32_t value;
};

struct Alias {
    const wchar_t* text;
    const wchar_t* sid;
};

// Short names that a SID field may use in place of the full text; any other text must be written
// out as a full SID.
const Alias kSidAliases[] = {
    {L"BA", L"S-1-5-32-544"}, {L"BU", L"S-1-5-32-545"}, {L"BG", L"S-1-5-32-546"}, {L"PU", L"S-1-5-32-547"},
    {L"SY", L"S-1-5-18"},     {L"LS", L"S-1-5-19"},     {L"NS", L"S-1-5-20"},     {L"AU", L"S-1-5-11"},
    {L"IU", L"S-1-5-4"},      {L"WD", L"S-1-1-0"},      {L"CO", L"S-1-3-0"},      {L"OW", L"S-1-3-4"},
    {L"AC", L"S-1-15-2-1"},
};

// Tokens are tried in this order. A rights field may instead be a single "0x" number.
const Token kRights[] = {
    {L"GA", 0x10000000}, {L"GR", 0x80000000}, {L"GW", 0x40000000}, {L"GX", 0x20000000}, {L"RC", 0x00020000},
    {L"SD", 0x00010000}, {L"WD", 0x00040000}, {L"WO", 0x00080000}, {L"FA", 0x001F01FF}, {L"FR", 0x00120089},
    {L"FW", 0x00120116}, {L"FX", 0x001200A0}, {L"CC", 0x00000001}, {L"DC", 0x00000002}, {L"LC", 0x00000004},
    {L"SW", 0x00000008}, {L"RP", 0x00000010}, {L"WP", 0x00000020}, {L"DT", 0x00000040}, {L"LO", 0x00000080},
    {L"CR", 0x00000100},
};
const Token kAceFlags[] = {{L"OI", 0x01}, {L"CI", 0x02}, {L"NP", 0x04}, {L"IO", 0x08}, {L"ID", 0x10}};
const Token kAceTypes[] = {{L"A", 0x00}, {L"D", 0x01}, {L"OA", 0x05}, {L"OD", 0x06}, {L"XA", 0x09}, {L"XD", 0x0A}};
// Flags that may stand before the first entry of a D: part; they are or'ed into the descriptor's
// control word.
const Token kDaclFlags[] = {{L"P", 0x1000}, {L"AI", 0x0400}, {L"AR", 0x0100}};

// Each wide character is narrowed to a char for the message.
[[noreturn]] void bad(const std::wstring& sddl, const std::string& why) {
    sim::detail::misuse("SDDL " + std::string(sddl.begin(), sddl.end()) + ": " + why);
}

// Little-endian: put16 writes the low byte first, and put32 writes the low half first.
void put16(Bytes& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}
void append32(Bytes& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, v);
}

// The text is made only of the tokens of `table` (of one or two letters), or (when
// `hexAllowed`) is one "0x" number; their values or'ed together.
std::uint32_t tokensValue(const std::wstring& sddl, const std::wstring& text, const Token* table, std::size_t count,
                          bool hexAllowed) {
    // stoul in base 16 accepts the "0x" prefix itself.
    if (hexAllowed && text.rfind(L"0x", 0) == 0) return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    std::uint32_t value = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        // The first table entry matching at this position wins, so "PAI" reads as P then AI,
        // giving 0x1000 | 0x0400 = 0x1400. An empty text gives zero.
        for (std::size_t i = 0; i < count && length == 0; ++i) {
            const std::size_t tokenLength = std::wcslen(table[i].text);
            if (text.compare(at, tokenLength, table[i].text) == 0) {
                value |= table[i].value;
                length = tokenLength;
            }
        }
        if (length == 0) bad(sddl, "unknown token");
        at += length;
    }
    return value;
}

Bytes sidBytes(const std::wstring& sddl, const std::wstring& text) {
    std::wstring sid = text;
    for (const Alias& alias : kSidAliases) {
        // Only an exact alias is replaced; anything else is kept as written and must start with
        // "S-1-".
        if (text == alias.text) sid = alias.sid;
    }
    if (sid.rfind(L"S-1-", 0) != 0) bad(sddl, "not a SID");
    std::vector<std::uint64_t> parts;
    std::size_t at = 4;
    // Splits the rest on dashes, so "S-1-5-18" gives 5 and 18. An empty or non-digit part, as in
    // "S-1-" or "S-1-5-", stops the test.
    while (at <= sid.size()) {
        const std::size_t end = sid.find(L'-', at);
        const std::wstring part = sid.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        if (part.empty() || part.find_first_not_of(L"0123456789") != std::wstring::npos) bad(sddl, "SID part");
        parts.push_back(std::stoull(part));
        if (end == std::wstring::npos) break;
        at = end + 1;
    }
    if (parts.empty() || parts.size() > 16) bad(sddl, "SID length");
    // Revision 1, then the count of parts after the first.
    Bytes out{1, static_cast<std::uint8_t>(parts.size() - 1)};
    // The first part takes six bytes, most significant first, and each later part takes four
    // bytes, least significant first. "S-1-5-18" becomes 1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0.
    for (int shift = 40; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(parts[0] >> shift));
    for (std::size_t i = 1; i < parts.size(); ++i) append32(out, static_cast<std::uint32_t>(parts[i]));
    return out;
}

std::vector<std::wstring> fields(const std::wstring& ace) {
    std::vector<std::wstring> out;
    std::size_t at = 0;
    for (;;) {
        // Empty fields are kept, so "A;;FA;;;SY" gives six.
        const std::size_t end = ace.find(L';', at);
        out.push_back(ace.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        if (end == std::wstring::npos) return out;
        at = end + 1;
    }
}

// One "(type;flags;rights;;;sid)" entry as its bytes.
Bytes aceBytes(const std::wstring& sddl, const std::wstring& ace) {
    const std::vector<std::wstring> f = fields(ace);
    // There must be six or seven fields, with the fourth and fifth empty.
    if (f.size() < 6 || f.size() > 7 || !f[3].empty() || !f[4].empty()) bad(sddl, "entry fields");
    std::uint32_t type = 0xFF;
    for (const Token& t : kAceTypes) {
        if (f[0] == t.text) type = t.value;
    }
    if (type == 0xFF) bad(sddl, "entry type");
    // Only these two types carry the extra word appended below.
    const bool object = type == 0x05 || type == 0x06;
    // Type, then flags, then the size, which is written once the entry is complete.
    Bytes out(4, 0);
    out[0] = static_cast<std::uint8_t>(type);
    out[1] = static_cast<std::uint8_t>(tokensValue(sddl, f[1], kAceFlags, std::size(kAceFlags), false));
    append32(out, tokensValue(sddl, f[2], kRights, std::size(kRights), true));
    if (object) append32(out, 0);  // neither object type GUID present
    const Bytes sid = sidBytes(sddl, f[5]);
    out.insert(out.end(), sid.begin(), sid.end());
    // "A;OICI;FA;;;SY" gives flags 0x03 and a size of 4 + 4 + 12 = 20.
    put16(out, 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

}  // namespace

namespace sim {

std::vector<std::uint8_t> sddlDescriptor(const std::wstring& sddl) {
    Bytes owner, group, dacl;
    bool daclPresent = false;
    bool nullDacl = false;
    std::uint32_t control = 0x8000;  // self-relative
    std::size_t at = 0;
    while (at < sddl.size()) {
        // Each part starts with one letter and a colon.
        if (at + 2 > sddl.size() || sddl[at + 1] != L':') bad(sddl, "part");
        const wchar_t part = sddl[at];
        at += 2;
        // The part runs to the next "X:" that does not stand inside an entry.
        std::size_t end = at;
        int depth = 0;
        // The scan stops at an O, G or D followed by a colon, but only outside brackets:
        // "O:BAG:SYD:(A;;FA;;;SY)" splits into "BA", "SY" and "(A;;FA;;;SY)".
        while (end < sddl.size() && !(depth == 0 && end + 1 < sddl.size() && sddl[end + 1] == L':' &&
                                      (sddl[end] == L'O' || sddl[end] == L'G' || sddl[end] == L'D'))) {
            depth += sddl[end] == L'(' ? 1 : sddl[end] == L')' ? -1 : 0;
            ++end;
        }
        const std::wstring text = sddl.substr(at, end - at);
        at = end;
        if (part == L'O') {
            owner = sidBytes(sddl, text);
        } else if (part == L'G') {
            group = sidBytes(sddl, text);
        } else if (part == L'D') {
            daclPresent = true;
            // A null DACL is marked present, yet no DACL bytes are placed, so its offset stays
            // zero.
            if (text == L"NO_ACCESS_CONTROL") {
                nullDacl = true;
                continue;
            }
            // Flags run up to the first "("; when there is none, the whole text is flags.
            const std::size_t firstEntry = std::min(text.find(L'('), text.size());
            control |= tokensValue(sddl, text.substr(0, firstEntry), kDaclFlags, std::size(kDaclFlags), false);
            Bytes entries;
            std::uint32_t count = 0;
            bool objectEntries = false;
            for (std::size_t open = firstEntry; open < text.size();) {
                const std::size_t close = text.find(L')', open);
                // Every entry must start right where the previous one ended, so any text between
                // or after entries stops the test.
                if (text[open] != L'(' || close == std::wstring::npos) bad(sddl, "entry brackets");
                const Bytes ace = aceBytes(sddl, text.substr(open + 1, close - open - 1));
                objectEntries |= ace[0] == 0x05 || ace[0] == 0x06;
                entries.insert(entries.end(), ace.begin(), ace.end());
                ++count;
                open = close + 1;
            }
            // The header holds the revision, the total size at 2 and the entry count at 4. An
            // empty "D:" gives an eight-byte DACL with no entries, unlike NO_ACCESS_CONTROL.
            dacl = Bytes(8, 0);
            dacl[0] = objectEntries ? 4 : 2;  // ACL_REVISION_DS when object entries are in it
            put16(dacl, 2, static_cast<std::uint32_t>(8 + entries.size()));
            put16(dacl, 4, count);
            dacl.insert(dacl.end(), entries.begin(), entries.end());
        } else {
            bad(sddl, "part letter");
        }
    }
    // Set for NO_ACCESS_CONTROL too.
    if (daclPresent) control |= 0x0004;

    // Header, then the DACL, the owner and the group, as Windows lays out a
    // self-relative descriptor.
    Bytes out(20, 0);
    out[0] = 1;
    put16(out, 2, control);
    // Each present part is appended and its starting offset written into the header; an absent
    // part leaves its offset zero.
    const auto place = [&](const Bytes& part, std::size_t offsetAt) {
        if (part.empty()) return;
        put32(out, offsetAt, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), part.begin(), part.end());
    };
    // "O:SYD:(A;;FA;;;SY)" puts the 28-byte DACL at 20 and the owner at 48, and the descriptor
    // ends at 60; the group offset stays zero.
    if (!nullDacl) place(dacl, 16);
    place(owner, 4);
    place(group, 8);
    return out;
}

}  // namespace sim
