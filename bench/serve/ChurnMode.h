#pragma once
// bench_serve's modes of crowds that churn past the station's limit of connections (ChurnMode.cpp).

#include <string>

namespace benchserve {

// `churn`: processor time per admission with a tenth of the limit held and with all of it.
int churnMode(const std::string& program, int seconds);
// `trickle`: viewers' fetch times and the station's processor time beside a trickling crowd that
// reopens what the station ends.
int trickleMode(const std::string& program, int seconds);
// `reconnect`: the station's resident size with 2,000 never-reading clients that hold still, and
// with 2,100 that open again each connection the station ends.
int reconnectMode(const std::string& program, int seconds);

} // namespace benchserve
