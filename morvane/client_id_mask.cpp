#include "client_id_mask.h"

namespace loyalty {

namespace {

constexpr char kHidden = '*';
// The card number's hidden run: six characters from ten before its end.
constexpr long kRunLength = 6;
constexpr long kRunFromEnd = 10;
// What a track or card-data text keeps in clear.
constexpr size_t kKeptTail = 4;

// Hides length characters from start, cut to the part inside text.
void Hide(std::string& text, long start, long length) {
    if (start < 0) {
        length += start;
        start = 0;
    }
    const long size = static_cast<long>(text.size());
    if (length <= 0 || start >= size) return;
    if (start + length > size) length = size - start;
    text.replace(static_cast<size_t>(start), static_cast<size_t>(length), static_cast<size_t>(length), kHidden);
}

// The card number of a card number or second track: the run before its end,
// and the whole of what follows the track's "=" (the discretionary data).
std::string MaskCardNumber(std::string text) {
    const size_t separator = text.find('=');
    if (separator == std::string::npos) {
        Hide(text, static_cast<long>(text.size()) - kRunFromEnd, kRunLength);
        return text;
    }
    Hide(text, static_cast<long>(separator) - kRunFromEnd, kRunLength);
    text.replace(separator + 1, std::string::npos, text.size() - separator - 1, kHidden);
    return text;
}

std::string KeepTail(std::string text) {
    if (text.size() > kKeptTail) text.replace(0, text.size() - kKeptTail, text.size() - kKeptTail, kHidden);
    return text;
}

}  // namespace

std::string MaskClientID(const std::string& clientId, int clientIdType) {
    switch (clientIdType) {
        case 2:  // second track
        case 5:  // card number
            return MaskCardNumber(clientId);
        case 1:  // first track
        case 3:  // third track
        case 7:  // card data
            return KeepTail(clientId);
        default:
            return clientId;
    }
}

}  // namespace loyalty
