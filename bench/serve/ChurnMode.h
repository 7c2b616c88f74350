#pragma once
// bench_serve's modes of crowds that churn past the station's limit of connections (ChurnMode.cpp).

#include <cstdint>
#include <string>

namespace benchserve {

// A connection to 127.0.0.1:`port` from the loopback address `source` that has sent `request`,
// with a receive buffer of `receiveBuffer` bytes when not 0; -1 when it cannot be made.
int connectSending(const std::string& source, std::uint16_t port, const std::string& request, int receiveBuffer = 0);

// `churn`: processor time per admission with a tenth of the limit held and with all of it.
int churnMode(const std::string& program, int seconds);
// `trickle`: viewers' fetch times and the station's processor time beside a trickling crowd that
// reopens what the station ends.
int trickleMode(const std::string& program, int seconds);
// `reconnect`: the station's resident size with 2,000 never-reading clients that hold still, and
// with 2,100 that open again each connection the station ends.
int reconnectMode(const std::string& program, int seconds);
// `readers`: readers of 1, 2 and 5 kB a second with default buffers beside 2,100 single clients that
// never read and reconnect, and a viewer every 3 s: the readers' outcomes, the viewer's fetch times
// and the station's processor time.
int readersMode(const std::string& program, int seconds);

} // namespace benchserve
