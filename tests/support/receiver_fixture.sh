# Shared set-up for the scripts that run the program against a receiver on a pseudo-terminal.
# Source it (bash), then call `receiver_fixture NAME`. It defines:
#   work       a fresh folder /tmp/zevez_NAME_XXXXXX, removed on exit
#   socat_pid  zevez_pid   empty; the caller stores the ids of the peer and of the program it
#              starts there, and clears them once it has waited for them; the exit trap ends
#              whichever is still set
#   le16 N, le32 N   print N as 2 or 4 little-endian bytes
# and writes $work/bay.map, one blank tile over the Greifswalder Bodden, and $work/zevez.cfg:
# that map, an RMC format, the log in $work/received.log and COM1 on $work/gps (the peer's
# pseudo-terminal link). A caller needing more settings appends them to $work/zevez.cfg.

le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() {
  le16 $(($1 & 65535))
  le16 $((($1 >> 16) & 65535))
}

receiver_fixture_cleanup() {
  [ -n "$zevez_pid" ] && kill "$zevez_pid" 2>/dev/null || true
  [ -n "$socat_pid" ] && kill "$socat_pid" 2>/dev/null || true
  rm -rf "$work"
}

receiver_fixture() {
  work="$(mktemp -d "/tmp/zevez_$1_XXXXXX")"
  socat_pid=""
  zevez_pid=""
  trap receiver_fixture_cleanup EXIT

  # One blank tile over the whole bay: 13.3 E to 13.6 E, 54.4 N to 54.0 N (1/100 arc-second).
  {
    printf 'DEDURA1\0'
    le16 1; le16 1
    le32 4788000; le32 19584000; le32 108000; le32 144000
    le32 0
  } >"$work/bay.map"

  cat >"$work/zevez.cfg" <<CFG
map1_file=$work/bay.map
form1_str=\$GPRMC,%*d.%*d,A,%2d%2d.%2d%1d%*d,N,%3d%2d.%2d%1d%*d,E,%d.%*d,%d
form1_val=10,dmd,1,2,3,4,5,6,7,8,9,10
log_file=$work/received.log
com1_device=$work/gps
CFG
}
