// The road of one received line: checks, assembly, decoding, the duplicate filter, the counters,
// the vessel list, forwarding and the monitor; and Clear statistics.

#include "core/main.h"

#include "platform/rtl/Clock.h"

#include <algorithm>
#include <cstring>

namespace {

// Received lines arrive without it: dispatchLine puts it back on a sentence that is not VDM, and
// handleVdmSentence counts the same two characters as length + 2.
constexpr const char* lineEnd = "\r\n";

// Message types whose position reports give a distance from the station.
bool isPositionReport(std::uint8_t type) {
    // Types 4 and 9 bring a position too, which goes to the forwarder but is not measured here.
    return type == 1 || type == 2 || type == 3 || type == 18 || type == 19;
}

} // namespace

void TfrmMain::dispatchLine(const String& line) {
    // After the window closed (parser and forwarder freed) a late arrival has nowhere to go.
    if (!parser || !forwarder)
        return;
    const char* text = line.c_str();
    // Measured once for the whole road; a NUL ends the line as it always did.
    const std::size_t length = std::strlen(text);
    // A line that fails here raises this one counter and goes no further: its bytes enter no total
    // and nothing is forwarded.
    if (checkNmeaChecksum(text, length) != NMEA_CHECKSUM_OK) {
        addToCounter(1, *lblCRCCount);
        return;
    }
    if (isVdmSentence(text, length)) {
        handleVdmSentence(text, length);
        return;
    }
    handleOtherSentence(String(text) + lineEnd);
    addToCounter(1, *lblOtherCount);
}

void TfrmMain::handleVdmSentence(const char* line, std::size_t length) {
    // Held to the end, so handleCompleteMessage and the helpers below it run under this lock and
    // do not take it themselves.
    std::lock_guard lock(stationMutex);
    // Counted before parsing, so fragments and duplicates are included: a line of 47 characters
    // adds 49.
    addInputBytes(*lblInBytesCount, static_cast<std::uint32_t>(length + 2));
    showInputBandwidth(UnixTime());

    // The parser keeps each message's fragments apart, so that messages interleaved on two
    // channels both complete; the text that goes out is the completed message's own.
    if (!parser->parse(line, length))
        return;
    messageText = parser->messageLines();

    try {
        handleCompleteMessage();
    } catch (...) {
        // The error goes on to the input; the next fragment must not be joined to this message.
        parser->reset();
        messageText.clear();
        throw;
    }
    parser->reset();
    messageText.clear();
}

void TfrmMain::handleCompleteMessage() {
    const std::shared_ptr<const TStationSettings> current = settings();
    // Decoding comes first because it gives the type and fills the report structures that the
    // switch further down reads.
    const std::uint8_t type = parser->decode();
    // A duplicate ends here: it raises its own counter but no message or channel counter, and
    // reaches neither the vessel list nor the forwarder.
    if (!isNewMessage(parser->crc(), parser->payload(), parser->totalBits())) {
        addToCounter(1, *lblDup);
        return;
    }
    // Counts messages, not lines: one that came in two fragments adds 1.
    addToCounter(1, *lblVDMcount);
    switch (parser->channel) {
    case 'A':
        addToCounter(1, *lblChannelACount);
        break;
    case 'B':
        addToCounter(1, *lblChannelBCount);
        break;
    case 'C':
        addToCounter(1, *lblChannelCCount);
        // Channel C is counted but otherwise ignored when the station is told so.
        if (current->channelC)
            return;
        break;
    default:
        break;
    }

    if (!dumpCollapsed)
        appendDump(Trim(messageText));
    // Duplicates, sentences of other kinds and ignored channel C messages do not get this far, so
    // they leave the ticks as they are.
    watchdogTicks = 0;
    updateVessel(type);

    // These starting values are what the forwarder gets for a type without a case below. Types 5
    // and 24 replace the mmsi but keep the zero position.
    std::uint32_t mmsi = parser->mmsi;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::uint8_t partNumber = 0;
    switch (type) {
    case 1:
    case 2:
    case 3:
        mmsi = parser->positionReport.mmsi;
        latitude = parser->positionReport.latitude;
        longitude = parser->positionReport.longitude;
        break;
    case 4:
        mmsi = parser->baseStationReport.mmsi;
        latitude = parser->baseStationReport.latitude;
        longitude = parser->baseStationReport.longitude;
        break;
    case 5:
        mmsi = parser->staticVoyage.mmsi;
        break;
    case 9:
        mmsi = parser->sarPosition.mmsi;
        latitude = parser->sarPosition.latitude;
        longitude = parser->sarPosition.longitude;
        break;
    case 18:
        mmsi = parser->classBPosition.mmsi;
        latitude = parser->classBPosition.latitude;
        longitude = parser->classBPosition.longitude;
        break;
    case 19:
        mmsi = parser->classBExtended.mmsi;
        latitude = parser->classBExtended.latitude;
        longitude = parser->classBExtended.longitude;
        break;
    case 24:
        mmsi = parser->staticReport.mmsi;
        partNumber = parser->staticReport.partNumber;
        break;
    default:
        break;
    }
    // Labels start at type 1, so type - 1 is the index. Type 0 fails the test, which keeps the
    // index from going below zero, and is shown as MSG0.
    const bool labelled = type >= 1 && type <= lblM.size();
    if (labelled)
        addToCounter(1, *lblM[type - 1]);
    bool distanceComputed = false;
    double distance = 0.0;
    if (current->stationPositionKnown && isPositionReport(type)) {
        distance = greatCircleDistance(current->stationLatitude, current->stationLongitude, latitude, longitude);
        distanceComputed = true;
    }
    // Forwarded before the output statistics are shown, so that they can take this message in.
    forwarder->forward(type, mmsi, latitude, longitude, messageText.c_str(), partNumber);
    if (!labelled)
        appendDump("MSG" + std::to_string(type));

    showOutputStatistics(UnixTime());
    if (current->stationPositionKnown) {
        // The snapshot thread raises the same maximum in updateMaxDistance, also under
        // stationMutex.
        if (distanceComputed)
            maxDistance = std::max(maxDistance, distance);
        lblMaxDistance->showNumber(maxDistance);
    }
}

void TfrmMain::handleOtherSentence(const String& sentence) {
    std::lock_guard lock(stationMutex);
    // The sentence already has its line end, so nothing is added to the size here.
    addInputBytes(*lblInBytesCount, static_cast<std::uint32_t>(sentence.size()));
    const std::time_t now = UnixTime();
    showInputBandwidth(now);
    // With vdmOnly set the sentence is still counted and dumped; it just isn't forwarded.
    if (!settings()->vdmOnly) {
        forwarder->forwardOther(sentence.c_str());
        showOutputStatistics(now);
    }
    if (!dumpCollapsed)
        appendDump(Trim(sentence));
}

void TfrmMain::addInputBytes(TNumberLabel& label, std::uint32_t amount) {
    inputByteTotal += amount;
    label.showNumber(static_cast<double>(inputByteTotal));
}

void TfrmMain::showInputBandwidth(std::time_t now) {
    // Keeps the divisor above zero in the first second, and keeps a clock set back from turning
    // into a huge unsigned number.
    if (now <= startTime)
        return;
    const std::uint64_t seconds = static_cast<std::uint64_t>(now - startTime);
    // Whole bytes per second first, then KiB: 10000 bytes in 3 seconds give 3333, shown as about
    // 3.25.
    lblBandwidth->showNumber(static_cast<double>(inputByteTotal / seconds) / 1024.0);
}

void TfrmMain::showOutputStatistics(std::time_t now) {
    const std::uint32_t destinations = forwarder->destinationCount();
    if (destinations == 0)
        return;
    const double out = static_cast<double>(forwarder->outputBytes());
    // Input against the average output of one destination: 3000 bytes in and 2000 out to 2
    // destinations give 3000 / 1000 = 3.
    lblDSratio->showNumber(static_cast<double>(inputByteTotal) / (out / destinations));
    if (now > startTime)
        lblOutputBandwidth->showNumber(out / static_cast<double>(now - startTime) / 1024.0);
}

void TfrmMain::btnClearStatisticsClick(TObject*) {
    // Keeps a message on the receive thread from being counted half before and half after the
    // clearing.
    std::lock_guard lock(stationMutex);
    inputByteTotal = 0;
    if (forwarder) // gone once the window closed
        forwarder->reset(); // the output byte total starts again at 1
    memoNMEA->Lines()->Clear();
    lblDSratio->SetCaption("1.00");
    for (TCounterLabel* counter : {lblVDMcount, lblOtherCount, lblCRCCount, lblChannelACount, lblChannelBCount,
                                   lblChannelCCount, lblDup})
        counter->clear();
    for (TCounterLabel* counter : lblM)
        counter->clear();
    lblInBytesCount->SetCaption("0");
    lblBandwidth->SetCaption("0");
    lblOutputBandwidth->SetCaption("0");
    lblMaxDistance->SetCaption("? nm");
    maxDistance = 0.0;
    // Goes with the byte totals: the bandwidths divide them by the time since this moment, so both
    // must start again together.
    startTime = UnixTime();
}

// Runs under the stationMutex its caller holds; the caption changes only when the list's own
// update returns true.
void TfrmMain::updateVessel(std::uint8_t type) {
    const std::shared_ptr<const TStationSettings> current = settings();
    const StationPosition station{current->stationPositionKnown, current->stationLatitude, current->stationLongitude};
    if (vessels.updateVessel(*parser, type, station))
        lblSnapshot->SetCaption(std::to_string(vessels.count()));
}

// Takes no lock: hold stationMutex for as long as the iterator is used, since the snapshot thread
// purges the same list.
TVesselsList::iterator TfrmMain::findVessel(std::uint32_t mmsi) { return vessels.findVessel(mmsi); }

void TfrmMain::purgeVessels() {
    std::lock_guard lock(stationMutex);
    vessels.purgeVessels(settings()->vesselExpiry);
}

void TfrmMain::repaintStatistics() {
    for (int i = 0; i < ComponentCount(); ++i) {
        // The cast gives null for components of other kinds, so a new statistic label among the
        // components is picked up without being listed here.
        if (auto* label = dynamic_cast<TStatisticLabel*>(Components(i)))
            label->repaintIfChanged();
    }
}
