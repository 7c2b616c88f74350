/*
 * Builds the machine's store afresh for each machineStore call: a SOFTWARE key and a SERIALCOMM
 * key whose string values pair a device name with its path. Stable by-id links are gathered first,
 * then the device folder itself, and a name already found keeps its first path. The two root
 * folders are the shared state; rootsLock covers only copying or setting them, not the scan.
 */
#include "platform/rtl/MachineRegistry.h"

#include <dirent.h>
#include <stdlib.h>

#include <fstream>
#include <mutex>

namespace rtl::registry {

namespace {

std::mutex rootsLock;
String deviceRoot = "/dev";
String sysRoot = "/sys";

// A folder that is missing or cannot be read gives an empty list. Names are sorted because readdir
// promises no order.
std::vector<String> listFolder(const String& folder) {
    std::vector<String> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

String readFirstLine(const String& fileName) {
    std::ifstream in(fileName);
    String line;
    std::getline(in, line);
    return Trim(line);
}

} // namespace

Store machineStore() {
    String devices;
    String system;
    {
        std::lock_guard guard(rootsLock);
        devices = deviceRoot;
        system = sysRoot;
    }
    Store store;
    store.obtain("SOFTWARE");
    const std::uint32_t serial = store.obtain("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    std::vector<std::pair<String, String>> ports;  // device name, device path
    // The first path for a name wins, so ttyUSB0 reached through a by-id link is not added again
    // when the folder lists it.
    const auto add = [&](const String& name, const String& path) {
        for (const auto& port : ports)
            if (port.first == name) return;
        ports.emplace_back(name, path);
    };
    const String root = IncludeTrailingPathDelimiter(devices);
    for (const String& link : listFolder(root + "serial/by-id")) {
        if (link == "." || link == "..") continue;
        // The stable name keeps meaning the same receiver when devices are plugged in another
        // order; a link whose device is gone names nothing.
        const String stable = root + "serial/by-id/" + link;
        char resolved[4096];
        if (!::realpath(stable.c_str(), resolved)) continue;
        add("serial\\by-id\\" + link, stable);
        add(ExtractFileName(resolved), resolved);
    }
    for (const String& name : listFolder(root)) {
        if (name.starts_with("ttyUSB") || name.starts_with("ttyACM")) {
            add(name, root + name);
        } else if (name.starts_with("ttyS")) {
            // Most machines list ttyS0-31 whether or not a UART is there; sysfs says which are real.
            const String type = readFirstLine(IncludeTrailingPathDelimiter(system) + "class/tty/" + name + "/type");
            // An absent type file reads as an empty line and, like type 0, leaves the port out.
            if (!type.empty() && type != "0") add(name, root + name);
        }
    }
    std::sort(ports.begin(), ports.end());
    for (const auto& [name, path] : ports) {
        RegValue value;
        value.name = "\\Device\\" + name;
        value.type = rdString;
        value.data.assign(path.begin(), path.end());
        store.addValue(serial, std::move(value));
    }
    return store;
}

} // namespace rtl::registry

void SetRegistryDeviceRoot(const String& folder) {
    std::lock_guard guard(rtl::registry::rootsLock);
    rtl::registry::deviceRoot = folder.empty() ? String("/dev") : folder;
    // The trailing delimiter goes first, so that ExtractFilePath drops the last folder:
    // /tmp/x/dev/ takes its sysfs from /tmp/x/sys.
    rtl::registry::sysRoot =
        folder.empty() ? String("/sys") : ExtractFilePath(ExcludeTrailingPathDelimiter(folder)) + "sys";
}
