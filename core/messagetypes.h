#pragma once
// The hint of each AIS message type, 1 to 27 at index type - 1: the main window's message-type
// counters and the filter dialog's boxes show the same texts.

inline constexpr const char* messageTypeHints[27] = {
    "Position report (SOTDMA)",
    "Position report (SOTDMA)",
    "Position report (ITDMA)",
    "Base Station Report",
    "Ship static and voyage related data",
    "Addressed Binary Message",
    "Binary Acknowledge",
    "Binary Broadcast Message",
    "Standard SAR Aircraft position report",
    "UTC and Date inquiry",
    "UTC and Date response",
    "Addressed safety related message",
    "Safety related Acknowledge",
    "Safety related Broadcast Message",
    "Interrogation",
    "Assigned Mode Command ",
    "GNSS Binary Broadcast Message",
    "Standard Class B CS Position Report",
    "Extended Class B Equipment Position Report",
    "Data Link Management",
    "Aids-to-navigation Report ",
    "Channel Management",
    "Group Assignment Command",
    "Class B CS Static Data Report",
    "Single slot binary message",
    "Multiple slot binary message with Communications State",
    "Position report for long range applications",
};
