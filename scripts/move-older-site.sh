#!/usr/bin/env bash
# Moves a site an older kit left to the kit's layout, as root, with every
# register program stopped (what it does: scripts/move_older_site.py):
#
#   bash scripts/move-older-site.sh --settings SETTINGS_DIR PROFILE_ROOT USER=PARTNER/LOCATION/TERMINAL...
#
#   bash scripts/move-older-site.sh --settings /etc/qor /var/lib/qor register1=1/shop/1 register2=1/shop/2
#
# Debian's python3 (scripts/install-deps.sh installs it) runs it, isolated
# from the environment and the user's site packages.
exec /usr/bin/python3 -I -- "$(dirname -- "${BASH_SOURCE[0]}")/move_older_site.py" "$@"
