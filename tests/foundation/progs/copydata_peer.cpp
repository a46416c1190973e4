// Second process for the tests of the program record and the receive window.
//   copydata_peer args <file> [...]          writes its working folder and its command-line entries to <file>
//   copydata_peer send <caption> <code> <hex> prints "ready", waits for a line on stdin, sends, prints "sent"
//   copydata_peer receive <caption>           prints "ready" once hooked (or "busy"), then "received <code> <hex>"
//                                             per message, until a line or end of input arrives on stdin
#include "foundation/PgmParams.h"
#include "foundation/wmCopyDataUnit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace
{

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

void say(const std::string& line)
{
    std::cout << line << std::endl;
}

int writeArguments(const std::string& file)
{
    std::ofstream out(file, std::ios::binary);
    out << std::filesystem::current_path().string() << '\n';
    for (const std::string& entry : PgmParams().entries())
        out << '[' << entry << "]\n";
    return out ? 0 : 1;
}

int sendOne(int argc, char** argv)
{
    if (argc < 5)
        return 3;
    say("ready");
    std::string line;
    std::getline(std::cin, line);
    const bool sent = sendCopyData(argv[2], std::stoull(argv[3]), fromHex(argv[4]));
    say(sent ? "sent" : "failed");
    return sent ? 0 : 1;
}

int receive(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TReceiveForm form;
    form.onReceive = [](TReceiveForm& f) {
        const auto& message = f.queuedMessage(f.queueCount() - 1);
        say("received " + std::to_string(message.code) + " " + toHex(message.text));
    };
    if (!hookReceiveForm(&form, argv[2])) {
        say("busy");
        return 2;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    say("ready");
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "args")
        return writeArguments(argv[2]);
    if (mode == "send")
        return sendOne(argc, argv);
    if (mode == "receive")
        return receive(argc, argv);
    std::fprintf(stderr, "usage: copydata_peer args|send|receive ...\n");
    return 3;
}
