#pragma once

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

struct swapRace {
    int runs = 0;
    int exchanges = 0;
};

// Exchanges the entries one and other over and over, as a writer of the tree
// may, while runOnce(n) runs up to runs times within bound.
template <typename runner>
swapRace exchangeDuringRuns(const std::string& one, const std::string& other, int runs,
                            std::chrono::seconds bound, runner runOnce) {
    swapRace race;
    std::atomic<bool> running{true};
    std::atomic<int> exchanges{0};
    std::thread swapper([&] {
        while (running) {
            if (::renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0) {
                ++exchanges;
            }
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (; race.runs < runs && std::chrono::steady_clock::now() < deadline; ++race.runs) {
        runOnce(race.runs);
    }
    running = false;
    swapper.join();
    race.exchanges = exchanges;
    return race;
}
