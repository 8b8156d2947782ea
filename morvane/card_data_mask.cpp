#include "card_data_mask.h"

#include "mask_client_id.h"

namespace loyalty {

namespace {

constexpr char kHidden = '*';
// What a track or card-data text keeps in clear.
constexpr size_t kKeptTail = 4;

// The number's run, and the whole of what follows a track's "=".
std::string MaskCardNumber(const std::string& clientId)
{
    std::string text = MaskClientID(clientId);
    const size_t separator = text.find('=');
    if (separator != std::string::npos)
        text.replace(separator + 1, std::string::npos, text.size() - separator - 1, kHidden);
    return text;
}

std::string KeepTail(std::string text)
{
    if (text.size() > kKeptTail) text.replace(0, text.size() - kKeptTail, text.size() - kKeptTail, kHidden);
    return text;
}

}  // namespace

std::string MaskCardData(const std::string& clientId, int clientIdType)
{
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
