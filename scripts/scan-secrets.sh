#!/usr/bin/env bash
# Looks for the tests' secrets and card data in every log, archive and
# half-written archive under the given directories, and fails on a find
# (scripts/scan_secrets.py says what it reads).
#
#   bash scripts/scan-secrets.sh [--secret-file FILE]... DIRECTORY...
exec python3 "$(dirname "$0")/scan_secrets.py" "$@"
