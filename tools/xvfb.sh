# Sourced by the scripts that need an X display of their own. start_xvfb [WxHxDEPTH] starts Xvfb on a
# free display (-displayfd: the server picks the number and tells it once it listens), exports
# DISPLAY and leaves the server's pid in $xvfb_pid; false when it didn't start within 20 s.
# Without auto-repeat (-r): a script's key press whose release comes late on a busy machine would
# otherwise arrive as several presses (eight Tabs became nine).
start_xvfb() {
  local fd num
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "${1:-1920x1080x24}" -nolisten tcp -r >/dev/null 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 20 -u "$fd" num; then
    exec {fd}<&-
    return 1
  fi
  exec {fd}<&-
  export DISPLAY=":$num"
}
