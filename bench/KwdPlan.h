#pragma once
// A generated KWD locking plan of n sets: a door with its cylinder, a single key and a locking code each, the codes
// tied to key groups of 100 cylinders each, each group with a group key. The import benchmark reads it; the matrix,
// export and list benchmarks make their clients with it.
#include <initializer_list>
#include <string>
#include <string_view>

namespace bench
{

inline constexpr int kKwdSetsPerGroup = 100;

// Four lines a set (door and cylinder, key, code, the code's group), three a group (group, its own relation, its
// group key).
inline std::string kwdPlan(int sets)
{
    std::string text = "O;KWD;2015\r\nL;1;;Anlage Bench\r\nB;1;Hauptgebäude;HG\r\n";
    const auto line = [&text](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts)
            text += part;
        text += "\r\n";
    };
    for (int i = 1; i <= sets; ++i) {
        const std::string n = std::to_string(i);
        const std::string position = std::string(n.size() < 6 ? 6 - n.size() : 0, '0') + n;
        std::string group = "A";
        group += std::to_string((i - 1) / kKwdSetsPerGroup + 1);
        line({"D;Z", n, ";;Tür;;", position, ";L=30/35, OF=MS, Profil;;;;;;1;;;;;C", n, ";HG"});
        line({"K;", n, ";;;Raum ", n, ";;;;;;;;2;;;;;C", n});
        line({"C;C", n, ";;", std::to_string(100000 + i), ";;E;;;;;1"});
        line({"F;C", n, ";", group});
        if (i % kKwdSetsPerGroup == 0 || i == sets) {
            line({"A;", group, ";Gruppe;9", n, ";;GS"});
            line({"F;", group, ";", group});
            line({"K;G", n, ";;;Gruppe;;;;;;;;1;;;;;", group});
        }
    }
    return text;
}

} // namespace bench
