#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class BusyProgress;
struct ProgramState;

// modEncrypt: the RC4 stream cipher of encrypted archives. Encrypting and decrypting are the
// same operation, an XOR with the keystream of the key, started afresh for every call.
namespace modEncrypt {

// The RC4 permutation and indices.
struct CipherState {
    std::array<uint8_t, 256> S{};
    std::array<uint8_t, 256> K{};
    uint8_t i = 0;
    uint8_t j = 0;

    // S(k) := k.
    void InitCipherState();
    // The key schedule from the key's bytes (only the first 256 are used); afterwards
    // i = j = 0. The key must not be empty.
    void SetCipherKey(const QByteArray &key);
    // XORs n bytes in place with the next n keystream bytes.
    void crypt(char *data, int64_t n);
};

// The key bytes of a key text: one byte per character (Latin-1).
QByteArray KeyBytes(const QString &key);

// The cipher keyed afresh with the key text. An empty key raises error 5.
CipherState KeyedCipher(const QString &key);
// What CryptBytes shows before its first byte: the progress bar at 0 of 100, the step text
// "Encrypting file (label)" when cryptDirection is 1, "Decrypting file (label)" when it is -1,
// then the pending window messages handled once. A coded copy shows it and XORs each piece it
// copies with KeyedCipher's keystream.
void ShowCryptStep(const QString &label, int16_t cryptDirection, BusyProgress &busy);

// XORs bytes in place with the keystream of key, keyed afresh inside this call, so nothing
// that runs while it works can change its keystream. Shows "Encrypting file (label)" when
// cryptDirection is 1, "Decrypting file (label)" when it is -1; sets the progress bar to 0..100
// and moves it on whenever the rounded percentage changes. An empty key raises error 5 before
// any byte is changed.
void CryptBytes(QByteArray &bytes, const QString &key, const QString &label,
                int16_t cryptDirection, BusyProgress &busy);

}  // namespace modEncrypt

// ArchiveKey, the one key of all encrypted archives. It is a setting of its own, the file
// $XDG_CONFIG_HOME/hoxley/archive-key (~/.config when XDG_CONFIG_HOME is unset), whose bytes
// (less one final line break) are the key. Never logged or shown.
namespace archivekey {

constexpr const char *DefaultKey = "QUIVERLY";

QString ArchiveKeyPath();
// The key: DefaultKey when the file is absent; the file's contents otherwise, also when they are
// empty (an empty key makes every encryption and decryption fail).
QString LoadArchiveKey();
// Writes the key file (mode 0600, replaced atomically). False when it cannot be written.
bool SaveArchiveKey(const QString &key);

// The key in force: state.ArchiveKey, loaded from the key file the first time and again
// whenever the file changed (or appeared or went) since it was last read. Every encryption and
// decryption takes its key from here.
const QString &CurrentArchiveKey(ProgramState &state);

}  // namespace archivekey
