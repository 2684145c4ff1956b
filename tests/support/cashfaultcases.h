#pragma once
// The simulated cash register's faults as the download tests run them on every link: each
// either recovers into the same whole archive or ends with a clear error and the archive as
// it was. Packet numbers count the simulator's answer packets: for the electronic copy the
// unique number is 1, the status 2-3, idhist.txt 4-8, id.txt 9-10 and the report files
// follow; for the fiscal memory the status, version and tax numbers come before the records.
// An ID file that does not come leaves the archived one: the run still ends well.

#include "cash/cashdevice.h"
#include "common/prompt.h"
#include "document/importchoice.h"

#include <functional>
#include <vector>

namespace velmor::test {

struct CashFaultCase
{
    const char *what;
    TImportData data;
    sim::CashFaults faults;
    bool fails;
    int answer = mrNo; // to every question
};

inline std::vector<CashFaultCase> CashFaultCases()
{
    const auto f = [](const std::function<void(sim::CashFaults &)> &set) {
        sim::CashFaults x;
        set(x);
        return x;
    };
    using sim::CashFaults;
    return {
        {"NAK storm served on the seventh send", TImportData::ECopy, f([](CashFaults &x) { x.nakStorm = 6; }), false},
        {"bad check sum once", TImportData::ECopy, f([](CashFaults &x) { x.badCrcPacket = 6; }), false},
        {"busy runs", TImportData::ECopy, f([](CashFaults &x) { x.htRun = 20; }), false},
        {"late packet and its repetition", TImportData::ECopy, f([](CashFaults &x) { x.duplicatePacket = 8; }), false},
        {"packet of idhist.txt given up", TImportData::ECopy, f([](CashFaults &x) { x.giveUpPacket = 8; }), false},
        {"packet of a report file given up", TImportData::ECopy, f([](CashFaults &x) { x.giveUpPacket = 14; }), true},
        {"silence mid-answer", TImportData::ECopy, f([](CashFaults &x) { x.silentAfter = 8; }), true},
        {"early EOT in idhist.txt", TImportData::ECopy, f([](CashFaults &x) { x.earlyEotAfter = 8; }), false},
        {"early EOT in a report file", TImportData::ECopy, f([](CashFaults &x) { x.earlyEotAfter = 14; }), true},
        {"error packet, operator goes on", TImportData::ECopy, f([](CashFaults &x) { x.errorCode = "17"; }), false},
        {"error packet, operator stops", TImportData::ECopy, f([](CashFaults &x) { x.errorCode = "17"; }), true, mrYes},
        {"name outside the card", TImportData::ECopy, f([](CashFaults &x) { x.badFileName = true; }), true},
        {"no end mark", TImportData::ECopy, f([](CashFaults &x) { x.noEndMark = true; }), true},
        {"records given up", TImportData::FiscalMemory, f([](CashFaults &x) { x.giveUpPacket = 7; }), true},
        {"records cut short", TImportData::FiscalMemory, f([](CashFaults &x) { x.silentAfter = 7; }), true},
        {"silent register", TImportData::FiscalMemory, f([](CashFaults &x) { x.silentAfter = 0; }), true},
    };
}

} // namespace velmor::test
