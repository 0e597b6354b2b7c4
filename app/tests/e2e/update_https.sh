#!/usr/bin/env bash
# Update checks over https on localhost: a site with a per-run certificate that the test prefix
# trusts answers through TLS (its 404 comes back as the "no release" sentence), and a site whose
# certificate nobody trusts fails on the transport path (a "transport:" line, then "can't be
# reached"). The trusted certificate is taken out of the prefix again at the end.
# Wine looks a certificate's issuer up by its name: every certificate this script makes has a
# name of its own (organization "Tavrin e2e test", a per-run unit), or one left in the root store
# by an earlier run, of the same name but another key, can be taken for the issuer and the trusted
# site fails (WinHTTP's error 12157). Leftovers of a run that was killed are purged first.
set -u
source "$(dirname "$0")/lib.sh"
ensure_display
make_scratch
root_cert="$(dirname "$EXE")/root-cert.exe"
sites=()
trusted_der=
end() {
  quit_cases
  local pid
  for pid in "${sites[@]}"; do kill "$pid" 2>/dev/null; done
  [ -n "$trusted_der" ] && "$WINE_RUN" --prefix="$PREFIX" "$root_cert" remove "$(win_path "$trusted_der")" >/dev/null 2>&1
  cleanup_started
}
trap end EXIT

# certificate NAME: a self-signed certificate for the DNS name localhost (Wine checks DNS names only),
# named for this run and NAME. An RSA key: Wine 8.0 checks an ECDSA signature by joining r and s without
# padding them to the curve's size, so about one P-256 certificate in 128 (r or s under 32 bytes) fails
# its own signature check and the trusted site was refused ("cert verify failed: 12169").
certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 \
    -subj "/O=Tavrin e2e test/OU=$(basename "$scratch")-$1/CN=localhost" \
    -addext subjectAltName=DNS:localhost -keyout "$scratch/$1.key" -out "$scratch/$1.pem" 2>/dev/null &&
    openssl x509 -in "$scratch/$1.pem" -outform DER -out "$scratch/$1.der"
}
# serve NAME: an https site for NAME's certificate; its port lands in $scratch/NAME.port.
serve() {
  mkdir -p "$scratch/site-$1"
  python3 "$(dirname "$0")/update_site.py" "$scratch/site-$1" "$scratch/$1.port" "$scratch/$1.pem" "$scratch/$1.key" \
    2>"$scratch/$1.site.log" &
  sites+=("$!")
  # Python starts slowly on two busy cores: a generous limit, and its errors when it didn't start.
  wait_until 60 test -s "$scratch/$1.port" || { cat "$scratch/$1.site.log"; fail_now "the $1 site did not start"; }
}

"$WINE_RUN" --prefix="$PREFIX" "$root_cert" purge >/dev/null 2>&1
certificate trusted && certificate untrusted || { echo "FAIL openssl could not make the certificates"; exit 1; }
serve trusted
serve untrusted
"$WINE_RUN" --prefix="$PREFIX" "$root_cert" add "$(win_path "$scratch/trusted.der")" >/dev/null 2>&1
rc=$?
[ "$rc" = 0 ] && trusted_der="$scratch/trusted.der"
expect_eq "the prefix trusts the per-run certificate" 0 "$rc"

cases=(trusted untrusted)
for c in "${cases[@]}"; do
  mkdir -p "$scratch/$c/data" "$scratch/$c/cache"
  # Wine's own warnings of the TLS steps say which one refused, should the trusted site fail.
  env $(case_env "$c") CLIPBOARD_MANAGER_BASE_URL="https://localhost:$(cat "$scratch/$c.port")" \
    CLIPBOARD_MANAGER_UPDATE_DELAY=0 WINEDEBUG=-all,err+all,warn+winhttp,warn+secur32 \
    setsid "$WINE_RUN" --prefix="$PREFIX" "$EXE" --background </dev/null >/dev/null 2>"$scratch/$c.wine.log" &
  started_pids+=("$!")
done

log="$scratch/trusted/cache/Logs/updates.log"
expect_true "trusted: check finished" wait_for_text "$log" "check finished:" 60
expect_true "trusted: the site answered through TLS" \
  file_has "$log" "check failed: localhost has no Tavrin Clipboard Manager release for Windows yet."
log="$scratch/untrusted/cache/Logs/updates.log"
expect_true "untrusted: check finished" wait_for_text "$log" "check finished:" 60
expect_true "untrusted: a transport line" file_has "$log" "transport: "
expect_true "untrusted: can't be reached" \
  file_has "$log" "check failed: localhost can’t be reached. Check the internet connection, then try again."
if [ -n "$trusted_der" ]; then
  quit_cases
  "$WINE_RUN" --prefix="$PREFIX" "$root_cert" remove "$(win_path "$trusted_der")" >/dev/null 2>&1
  expect_eq "the certificate is taken out of the prefix again" 0 "$?"
  trusted_der=
fi
finish
