// Split: a text cut at every occurrence of one byte, the pieces into the
// caller's array.
#include <cstring>
#include <functional>

#include "Toolbelt.h"
#include "platform/byte_scan.h"
#include "platform/debug_assert.h"
#include "text/word.h"

namespace {

namespace word = toolbelt::word;

// Words without a separator in a row after which the search is left to the
// C library's memchr: its vector code wins once pieces are long enough to
// pay for the call, and the word loop wins on short ones.
constexpr int kInlineWords = 4;

// Writes the pieces into the array's elements in order, over what they held,
// growing the array when the pieces outnumber its elements.  The elements
// are written in place (CStringT::SetString), so an array that is split into
// again and again keeps its storage and the blocks of its elements, and
// costs no allocation once it has held pieces as long.
class PieceWriter {
public:
    PieceWriter(CStringArray& array, std::size_t most)
        : array_(array),
          most_(static_cast<INT_PTR>(most)),
          size_(array.GetSize()),
          data_(array.GetData()) {}

    void Write(const char* piece, const char* end) {
        if (next_ == size_) Grow(end - piece);
        data_[next_++].SetString(piece, static_cast<int>(end - piece));
    }

    // The array down to the pieces written, without the elements they did
    // not need; gives their count.
    INT_PTR Finish() {
        array_.SetSize(next_);
        return next_;
    }

private:
    // Room for more pieces, the next of which is piece_length bytes long.
    void Grow(std::ptrdiff_t piece_length) {
        INT_PTR size;
        if (size_ == 0) {
            // An empty array (a new one, as often as not) first gets room for
            // as many pieces as the text holds if all are as long as the
            // first, within 4 and 64: the pieces of one text are mostly
            // alike, and a wrong guess costs a few doublings, or a few
            // hundred bytes of elements never used.
            size = most_ / (static_cast<INT_PTR>(piece_length) + 1);
            size = size < 4 ? 4 : size > 64 ? 64 : size;
        } else {
            // Doubling keeps a long text's growth linear.
            size = size_ < 8 ? 8 : size_ <= most_ / 2 ? 2 * size_ : most_;
        }
        // A text of n bytes has at most n pieces, so no more are ever asked
        // for.
        if (size > most_) size = most_;
        TOOLBELT_DEBUG_ASSERT(size > size_);
        array_.SetSize(size);
        size_ = size;
        data_ = array_.GetData();
    }

    CStringArray& array_;
    const INT_PTR most_;
    INT_PTR size_;
    CStringT* data_;
    INT_PTR next_ = 0;
};

// The pieces of the length bytes at text, cut at every separator, to out.  A
// separator as the last byte ends the last piece and starts none.
void WritePieces(const char* text, std::size_t length, unsigned char separator, PieceWriter& out) {
    const char* const end = text + length;
    const char* piece = text;
    const char* p = text;
    int quiet = 0;
    while (static_cast<std::size_t>(end - p) >= word::kBytes) {
        word::Word marks = word::BytesEqual(word::Load(p), separator);
        if (!marks) {
            p += word::kBytes;
            if (++quiet < kInlineWords) continue;
            quiet = 0;
            const void* hit = toolbelt::platform::FindByte(p, static_cast<unsigned char>(separator),
                                                           static_cast<std::size_t>(end - p));
            if (!hit) {
                p = end;
                break;
            }
            out.Write(piece, static_cast<const char*>(hit));
            piece = p = static_cast<const char*>(hit) + 1;
            continue;
        }
        quiet = 0;
        do {
            const char* at = p + word::FirstMarked(marks);
            out.Write(piece, at);
            piece = at + 1;
            marks = word::WithoutFirstMarked(marks);
        } while (marks);
        p += word::kBytes;
    }
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) == separator) {
            out.Write(piece, p);
            piece = p + 1;
        }
    if (piece < end) out.Write(piece, end);
}

// Split of a text that is none of output's elements.
int SplitInto(const CStringT& text, CStringArray& output, char separator) {
    const std::size_t length = static_cast<std::size_t>(text.GetLength());
    try {
        PieceWriter out(output, length);
        WritePieces(text.GetString(), length, static_cast<unsigned char>(separator), out);
        return static_cast<int>(out.Finish());
    } catch (...) {
        // Never some new pieces and some old elements, or a short list.
        output.RemoveAll();
        throw;
    }
}

}  // namespace

int Split(const CStringT& input, CStringArray& output, char separator) {
    // The input may be one of output's elements (Split(a[0], a, ',')), which
    // writing the pieces overwrites and growing the array moves: then a copy
    // keeps its text alive whatever becomes of that element, and makes its
    // block shared, so that the element's piece goes into a block of its own
    // rather than over the text being read.  Any other input is read where
    // it is: a string that only shares its block with an element is never
    // written over (the element's piece goes into a block of its own), and
    // the copy's two locked count changes would be a third of what a short
    // text costs.
    const CStringT* const elements = output.GetData();
    const std::less<const CStringT*> before;
    if (elements && !before(&input, elements) && before(&input, elements + output.GetSize())) {
        const CStringT copy(input);
        return SplitInto(copy, output, separator);
    }
    return SplitInto(input, output, separator);
}
