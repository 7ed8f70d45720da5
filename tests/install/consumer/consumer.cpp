// A C++ host program built against the installed liborvo: connects to the
// virtual simulator published in DIR, plays an ECG for a moment and stops.
//   consumer-cpp DIR
#include <orvo.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    ORVOSetDevicePathFormat((dir + "/ttyACM%d").c_str());
    ORVOSetLockDirectory((dir + "/lock").c_str());
    if (!ORVOConnect(0, 10000)) {
        std::cerr << "no simulator in " << dir << "\n";
        return 1;
    }
    if (ORVOSetOutputFunction(FUNC_ECG_PQRST) != 0)
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const bool playing = ORVOIsPlaying();
    ORVOSetOutputFunction(FUNC_OFF);
    std::cout << "C++ consumer: version " << ORVOGetVersion() << ", playing " << (playing ? "yes" : "no") << "\n";
    ORVOFree();
    return playing ? 0 : 1;
}
