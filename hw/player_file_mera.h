#pragma once

#include "hw/player_file.h"

namespace varn::hw {

// Reads MERA recordings, another firm's format: an INI-style head "*.mera"
// in Windows-1251 whose group "MERA" is the recording's comment and whose
// other groups are channels, and beside it one "<group>.dat" file of
// little-endian samples per channel. A value is sample × k1 + k0.
//
// Channels are the groups at the first group's positive rate whose sample
// type is one of I1, U1, I2, U2, I4, I8, R4, R8 and whose data file opens;
// the others are left out with a log line (a group at another rate
// silently). Groups are taken in the order of Qt's settings reader (by
// name, letter case aside). The sidecar's channel list follows the head;
// what the user stored there (ranges, comment, colours) stays, and the
// sidecar is written only when opening changed it.
class VARN_HW_EXPORT player_file_mera : public player_file
{
    Q_OBJECT

public:
    player_file_mera(QObject* parent, QString path);
    ~player_file_mera() override;

    bool get_data(double* out, size_t& pos, size_t& count, bool cyclic) override;
    // Not offered by this format: nothing to give.
    bool get_data(double* out, size_t& count, bool cyclic, bool& more) override;
    using player_file::get_data;

private:
    enum class sample_type
    {
        i1,
        u1,
        i2,
        u2,
        i4,
        i8,
        r4,
        r8,
    };
    struct channel
    {
        QFile* file = nullptr;
        sample_type type = sample_type::r4;
        int size = 4;
        double k0 = 0.0;
        double k1 = 1.0;
    };

    void read_header();
    static bool parse_type(const QString& format, sample_type& type, int& size);
    static double decode(const char* bytes, sample_type type);

    std::vector<channel> _files;
    uint64_t _samples = 0;
    std::vector<char> _bytes;
};

} // namespace varn::hw
