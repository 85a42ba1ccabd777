// One log record: time, severity, thread, function, line and a message built from pieces.
#pragma once

#include "plog/Severity.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace plog {

struct RecordTime {
    std::time_t time;       // seconds since the epoch
    unsigned short millitm; // milliseconds
};

// The instance that raised a record on its audio thread and its block counter then.
struct RecordOrigin {
    bool known = false;
    std::uint64_t instance = 0;
    std::uint64_t counter = 0;
};

// Everything of a record in fixed storage: the pieces are kept as they came (text, integer, floating
// point) and turned into text only when the message is read. Copying it allocates nothing.
struct RecordData {
    static constexpr std::size_t kMaxPieces = 16;
    static constexpr std::size_t kTextBytes = 240;

    enum class PieceKind : std::uint8_t { Text, Signed, Unsigned, Real };
    struct Piece {
        PieceKind kind;
        std::uint16_t offset; // Text: where in text
        std::uint16_t length; // Text: how many bytes
        union {
            long long i;
            unsigned long long u;
            double d;
        };
    };

    RecordTime time{};
    Severity severity = none;
    std::uint64_t tid = 0;
    const char* func = nullptr; // a compiler's function name: static storage
    std::size_t line = 0;
    RecordOrigin origin;
    std::size_t numPieces = 0;
    std::size_t textUsed = 0;
    // Pieces that did not fit in the fixed storage went to the record's overflow text.
    bool overflowed = false;
    Piece pieces[kMaxPieces];
    char text[kTextBytes];
};

class Record {
public:
    // Stamped with the current time.
    Record(Severity severity, const char* func, std::size_t line);
    // Stamped with a given time (a replayed or reconstructed record).
    Record(Severity severity, const char* func, std::size_t line, RecordTime time);
    // A record whose pieces were handed over from another thread.
    explicit Record(const RecordData& data) : data_(data) {}

    Record& ref() { return *this; }

    // Message pieces; text is UTF-8, integers in decimal, doubles in the stream's default notation.
    // Text, integers and floating point are kept as they are; anything else is written out at once.
    template <typename T> Record& operator<<(const T& piece) {
        using U = std::remove_cv_t<T>;
        if constexpr (std::is_same_v<U, bool>) {
            addSigned(piece ? 1 : 0);
        } else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, signed char> ||
                             std::is_same_v<U, unsigned char>) {
            const char c = static_cast<char>(piece);
            addText(std::string_view(&c, 1));
        } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
            addSigned(static_cast<long long>(piece));
        } else if constexpr (std::is_integral_v<U>) {
            addUnsigned(static_cast<unsigned long long>(piece));
        } else if constexpr (std::is_same_v<U, double> || std::is_same_v<U, float>) {
            addReal(static_cast<double>(piece));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            addText(std::string_view(piece));
        } else {
            std::ostringstream s;
            s.imbue(std::locale::classic());
            s << piece;
            addText(s.str());
        }
        return *this;
    }
    Record& operator<<(std::nullptr_t) { return *this << "(null)"; }
    Record& operator<<(const char* text) { return *this << std::string_view(text ? text : "(null)"); }
    Record& operator<<(char* text) { return *this << static_cast<const char*>(text); }

    const RecordTime& getTime() const { return data_.time; }
    Severity getSeverity() const { return data_.severity; }
    std::uint64_t getTid() const { return data_.tid; }
    std::size_t getLine() const { return data_.line; }
    // Qualified function name, without return type and parameters.
    std::string getFunc() const;
    std::string getMessage() const;

    const RecordOrigin& getOrigin() const { return data_.origin; }
    void setOrigin(const RecordOrigin& origin) { data_.origin = origin; }
    // The fixed part; a record whose pieces overflowed into the heap has lost them there.
    const RecordData& data() const { return data_; }

private:
    void addText(std::string_view text);
    void addSigned(long long v);
    void addUnsigned(unsigned long long v);
    void addReal(double v);
    RecordData::Piece* nextPiece(RecordData::PieceKind kind);

    RecordData data_;
    std::string overflow_;
};

// Strips the return type and the parameter list from a compiler's pretty function name.
std::string processFuncName(std::string_view prettyName);

} // namespace plog
