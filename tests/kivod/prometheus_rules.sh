#!/usr/bin/env bash
# The Prometheus files kivod ships (dist/prometheus): the example scrape
# configuration and the alert rules as promtool reads them, and the rules'
# own tests. No network, no server.
#   tests/kivod/prometheus_rules.sh BUILD SOURCE
source "$(dirname "$0")/lib.sh" "$1"
SOURCE=$(realpath "$2")
command -v promtool >/dev/null || fail "promtool is missing (Debian package prometheus)"
out=$(promtool check config "$SOURCE/dist/prometheus/prometheus.yml" 2>&1) || fail "scrape configuration: $out"
out=$(promtool check rules "$SOURCE/dist/prometheus/kivo.rules.yml" 2>&1) || fail "alert rules: $out"
out=$(cd "$SOURCE/tests/kivod" && promtool test rules prometheus_rules.test.yml prometheus_crank.test.yml 2>&1) || fail "rule tests: $out"
echo "$out"
