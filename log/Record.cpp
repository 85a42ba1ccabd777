/*
 * Builds log records whose message pieces (text, signed, unsigned or real) are stored in fixed
 * arrays inside the record data and formatted only when getMessage() is called. Anything past the
 * fixed piece or text room goes, as text, into an overflow string that is written after the stored
 * pieces. Each record is stamped with its time, severity, calling thread id, function name and
 * line. processFuncName cuts a compiler pretty name down to its qualified name and fills in
 * template arguments the compiler lists.
 */
#include "plog/Record.h"

#include <algorithm>
#include <chrono>
#include <locale>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plog {

namespace {
std::uint64_t currentTid() {
    // thread_local caches the kernel thread id, so the system call runs once per thread.
    thread_local const std::uint64_t tid = static_cast<std::uint64_t>(::syscall(SYS_gettid));
    return tid;
}

RecordTime now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    // Splits the time into whole seconds and a millisecond remainder: 12345 ms gives 12 s and 345
    // ms.
    return {static_cast<std::time_t>(ms / 1000), static_cast<unsigned short>(ms % 1000)};
}
} // namespace

Record::Record(Severity severity, const char* func, std::size_t line) : Record(severity, func, line, now()) {}

Record::Record(Severity severity, const char* func, std::size_t line, RecordTime time) {
    data_.time = time;
    data_.severity = severity;
    data_.tid = currentTid();
    data_.func = func;
    data_.line = line;
}

std::string Record::getFunc() const { return processFuncName(data_.func ? data_.func : ""); }

namespace {
// Numbers in the message are plain decimal whatever global locale the host has set.
std::ostringstream messageStream() {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    return s;
}

template <typename T> std::string asText(const T& v) {
    std::ostringstream s = messageStream();
    s << v;
    return std::move(s).str();
}
} // namespace

std::string Record::getMessage() const {
    std::ostringstream s = messageStream();
    for (std::size_t p = 0; p < data_.numPieces; ++p) {
        const RecordData::Piece& piece = data_.pieces[p];
        switch (piece.kind) {
        // A text piece is an offset and length into the shared text buffer, not a terminated
        // string, so it is written with write().
        case RecordData::PieceKind::Text: s.write(data_.text + piece.offset, piece.length); break;
        case RecordData::PieceKind::Signed: s << piece.i; break;
        case RecordData::PieceKind::Unsigned: s << piece.u; break;
        case RecordData::PieceKind::Real: s << piece.d; break;
        }
    }
    // If the record overflowed but nothing was saved, for instance an empty text that found no
    // free piece, "..." marks the cut.
    if (data_.overflowed) s << (overflow_.empty() ? std::string_view("...") : std::string_view(overflow_));
    return std::move(s).str();
}

RecordData::Piece* Record::nextPiece(RecordData::PieceKind kind) {
    // Once one piece has overflowed, every later piece is refused too. Otherwise a smaller later
    // value could take a free slot and print before text already sent to overflow_.
    if (data_.overflowed || data_.numPieces == RecordData::kMaxPieces) {
        data_.overflowed = true;
        return nullptr;
    }
    RecordData::Piece& piece = data_.pieces[data_.numPieces++];
    piece.kind = kind;
    piece.offset = 0;
    piece.length = 0;
    return &piece;
}

void Record::addText(std::string_view text) {
    // Text is never split. If 10 bytes of the buffer remain, a 12-byte string goes whole to
    // overflow_.
    if (!data_.overflowed && data_.textUsed + text.size() <= RecordData::kTextBytes) {
        if (RecordData::Piece* piece = nextPiece(RecordData::PieceKind::Text)) {
            text.copy(data_.text + data_.textUsed, text.size());
            piece->offset = static_cast<std::uint16_t>(data_.textUsed);
            piece->length = static_cast<std::uint16_t>(text.size());
            data_.textUsed += text.size();
            return;
        }
    }
    data_.overflowed = true;
    overflow_.append(text);
}

void Record::addSigned(long long v) {
    if (RecordData::Piece* piece = nextPiece(RecordData::PieceKind::Signed)) {
        piece->i = v;
    } else {
        // With no free piece, the number is formatted at once into the overflow text, with the
        // same classic locale that getMessage() uses.
        overflow_ += asText(v);
    }
}

void Record::addUnsigned(unsigned long long v) {
    if (RecordData::Piece* piece = nextPiece(RecordData::PieceKind::Unsigned)) {
        piece->u = v;
    } else {
        overflow_ += asText(v);
    }
}

void Record::addReal(double v) {
    if (RecordData::Piece* piece = nextPiece(RecordData::PieceKind::Real)) {
        piece->d = v;
    } else {
        overflow_ += asText(v);
    }
}

namespace {

bool isIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The template arguments that GCC (" [with T = x; U = y]") and Clang (" [T = x, U = y]") append to a
// pretty name, as name/argument pairs; the clause is cut off name.
std::vector<std::pair<std::string, std::string>> takeTemplateArguments(std::string_view& name) {
    std::vector<std::pair<std::string, std::string>> args;
    // A name that does not end in ']' carries no clause and is left untouched.
    if (name.empty() || name.back() != ']') return args;
    int depth = 0;
    std::size_t open = std::string_view::npos;
    // Scans backwards, counting brackets, to find the '[' that matches the final ']'. Inner
    // brackets, as in "[with T = int[4]]", are therefore skipped.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == ']')
            ++depth;
        else if (name[i] == '[' && --depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos || open == 0 || name[open - 1] != ' ') return args;
    // Drops both brackets: "f() [with T = int]" gives "with T = int", and then "T = int" after the
    // prefix is removed.
    std::string_view clause = name.substr(open + 1, name.size() - open - 2);
    if (clause.starts_with("with ")) clause.remove_prefix(5);
    name = name.substr(0, open - 1);

    std::size_t start = 0;
    depth = 0;
    // Runs one step past the end with a virtual ';' so the last item is emitted. Separators nested
    // in <>, () or [] do not split items, so "U = std::map<int, int>" stays one item.
    for (std::size_t i = 0; i <= clause.size(); ++i) {
        const char c = i < clause.size() ? clause[i] : ';';
        if (c == '<' || c == '(' || c == '[')
            ++depth;
        else if (c == '>' || c == ')' || c == ']')
            --depth;
        else if ((c == ';' || c == ',') && depth == 0) {
            const std::string_view item = clause.substr(start, i - start);
            const std::size_t eq = item.find(" = ");
            if (eq != std::string_view::npos) {
                std::string_view key = item.substr(0, eq);
                while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
                args.emplace_back(std::string(key), std::string(item.substr(eq + 3)));
            }
            start = i + 1;
        }
    }
    return args;
}

// Replaces template parameter names inside the angle brackets of a qualified name by their arguments.
std::string substituteTemplateArguments(std::string_view name,
                                        const std::vector<std::pair<std::string, std::string>>& args) {
    std::string out;
    int depth = 0;
    for (std::size_t i = 0; i < name.size();) {
        const char c = name[i];
        // Only whole identifiers inside angle brackets are candidates, so names outside any '<'
        // are never replaced. A token right after "::", as in "Box<ns::T>", is kept as written.
        if (depth > 0 && isIdentChar(c) && (i == 0 || !isIdentChar(name[i - 1]))) {
            std::size_t end = i;
            while (end < name.size() && isIdentChar(name[end])) ++end;
            const std::string_view token = name.substr(i, end - i);
            const bool qualified = i >= 2 && name.substr(i - 2, 2) == "::";
            const auto arg =
                std::find_if(args.begin(), args.end(), [&](const auto& a) { return a.first == token; });
            out += (arg != args.end() && !qualified) ? std::string_view(arg->second) : token;
            i = end;
            continue;
        }
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        out += c;
        ++i;
    }
    return out;
}

} // namespace

std::string processFuncName(std::string_view name) {
    // A class template's members are named by their instance: "HostInfoModel<Vesk>", not "<Owner>".
    const auto templateArgs = takeTemplateArguments(name);
    // Strips the clause, trims the rest, then substitutes. "void Box<T>::put(T) [with T = int]"
    // becomes "Box<T>::put" and then "Box<int>::put". The recursion ends because the stripped name
    // no longer ends in ']'.
    if (!templateArgs.empty()) return substituteTemplateArguments(processFuncName(name), templateArgs);

    // Cut the parameter list: the first '(' at template depth 0 after the name.
    int depth = 0;
    std::size_t end = name.size();
    std::size_t begin = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == '(' && depth == 0) {
            // "operator()" keeps its own parentheses
            if (i >= 8 && name.substr(i - 8, 8) == "operator" && i + 1 < name.size() && name[i + 1] == ')') {
                ++i;
                continue;
            }
            end = i;
            break;
        } else if (c == ' ' && depth == 0) {
            // The last blank at depth 0 wins. "static const char* Foo::name()" begins after
            // "char*", giving "Foo::name".
            begin = i + 1; // return type and qualifiers end at the last blank at depth 0
        }
    }
    if (begin > end) begin = 0;
    return std::string(name.substr(begin, end - begin));
}

} // namespace plog
