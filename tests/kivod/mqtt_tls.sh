#!/usr/bin/env bash
# kivod reaching a broker that takes only TLS with a client certificate and
# a user name and password (certificates made here with openssl):
# - with the right CA, certificate and credentials the state arrives;
# - a wrong password and a broker certificate from another CA are each told
#   once in the journal, however often kivod tries again;
# - a credentials file every user may read is refused at the start, and the
#   password is never written anywhere.
#   tests/kivod/mqtt_tls.sh BUILD
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/mqtt-lib.sh"
export KIVO_DEVICE=sim
cd "$WORK" || exit 1

certificate() { # NAME CA [SUBJECT ALT NAMES]: NAME.key and NAME.crt signed by CA
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$1.key" -out "$1.csr" \
    -subj "/CN=$1" 2>/dev/null || fail "openssl: $1 request"
  openssl x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -CAcreateserial -days 2 -out "$1.crt" \
    -extfile <(printf 'subjectAltName=%s\n' "${3:-DNS:$1}") 2>/dev/null || fail "openssl: $1 certificate"
}
for ca in ca other-ca; do
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout $ca.key -out $ca.crt \
    -subj "/CN=kivo test $ca" -days 2 2>/dev/null || fail "openssl: $ca"
done
certificate broker ca IP:127.0.0.1
certificate van-7 ca
mosquitto_passwd -c -b passwords van-7 's3cret "pass"' || fail "mosquitto_passwd"
chmod 600 ./*.key

start_broker "listener $PORT 127.0.0.1
cafile $WORK/ca.crt
certfile $WORK/broker.crt
keyfile $WORK/broker.key
require_certificate true
allow_anonymous false
password_file $WORK/passwords"
start_subscriber --cafile ca.crt --cert van-7.crt --key van-7.key -u van-7 -P 's3cret "pass"'

# configure NAME CA PASSWORD: NAME.conf and NAME.credentials with these.
configure() {
  printf '%s\n%s\n' van-7 "$3" >"$1.credentials"
  chmod 640 "$1.credentials"
  printf '[mqtt]\nbroker = 127.0.0.1:%s\nnode = van-7\ninterval = 1s\nca-file = %s\ncert-file = %s\nkey-file = %s\ncredentials = %s\n' \
    "$PORT" "$WORK/$2.crt" "$WORK/van-7.crt" "$WORK/van-7.key" "$WORK/$1.credentials" >"$1.conf"
}
run() {
  configure "$@"
  start_kivod "$1" --config "$1.conf" --database "$1.db"
}
attempts() { [ "$(grep -c "New connection from 127.0.0.1" broker.log)" -ge "$1" ]; }

run good ca 's3cret "pass"'
within 15 received 'kivo/van-7/state {.*"connected":true' || fail "no state over TLS"
stop_kivod "$KIVOD_PID"
[ $STOP_CODE = 0 ] || fail "kivod exited $STOP_CODE"
echo "TLS with a client certificate and a password: the state arrived"

# trouble NAME CA PASSWORD TEXT: kivod tries at least three times and says
# TEXT once.
trouble() {
  : >broker.log
  run "$1" "$2" "$3"
  within 20 attempts 3 || fail "$1: kivod did not try three times"
  stop_kivod "$KIVOD_PID"
  [ "$(grep -c -- "$4" "$1.log")" = 1 ] || { cat "$1.log" >&2; fail "$1: \"$4\" not said once"; }
  echo "$1: $(grep -- "$4" "$1.log")"
}
trouble wrong-password ca 'guess' "Connection Refused: not authorised"
trouble other-ca other-ca 's3cret "pass"' "certificate verify failed"

configure open ca 's3cret "pass"'
chmod 644 open.credentials
start_kivod open --config open.conf --database open.db
wait "$KIVOD_PID"
code=$?
[ $code = 78 ] || fail "a credentials file every user may read: exit code $code, not 78"
grep -q "open.credentials: every user may read" open.log || fail "the refusal does not name the file: $(cat open.log)"
if grep -q 's3cret' ./*.log; then fail "the password is in a log"; fi
echo "a credentials file every user may read is refused; the password is in no log"
