// The parts of the machine that both backends share.
#include "platform/machine.h"

#include <ctime>

namespace zevez {

calendar_time machine::local_time() {
  std::time_t now = std::time(nullptr);
  std::tm fields{};
  localtime_r(&now, &fields);
  return {fields.tm_year, fields.tm_mon, fields.tm_mday, fields.tm_hour, fields.tm_min};
}

}  // namespace zevez
