#!/usr/bin/env bash
# new-sysop-trial.sh DEB PORT: a new sysop's first hour with the package, on a clean root: a copy
# of this machine's system made by an overlay in a mount namespace of its own, so that nothing of
# it reaches the machine. There, as root: install the package, set up one BBS with the network
# guide (its folders, the example files of The Lighthouse, binkd on 127.0.0.1:PORT as the Debian
# service runs it, as ftn), run a round as the service runs it, read mallutil status, verify the
# units, stop binkd by its process id and remove the package. Needs root; prints each step.
set -euo pipefail
deb=$(readlink -f "$1")
port=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "new-sysop-trial: needs root" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/upper" "$work/work" "$work/root"
cp "$deb" "$work/upper/storevia.deb"

unshare --mount --propagation private bash -euo pipefail -c '
  work=$1 port=$2
  mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$work/root"
  mount --rbind /dev "$work/root/dev"
  mount -t proc proc "$work/root/proc"
  mount -t tmpfs tmpfs "$work/root/run"
  mount -t tmpfs tmpfs "$work/root/tmp"
  chroot "$work/root" /bin/bash -euo pipefail -c "
    port=$port
    step() { echo \"== \$*\"; }
    step install
    dpkg -i /storevia.deb >/dev/null
    for p in shopdoor postrel mallutil; do \$p --version; done
    step the guide: folders, the mall, MAIL.CFG and node.dat, CrashMail, binkd
    install -d -o ftn -g ftn /var/spool/ftn/insecure /var/spool/ftn/partial /var/spool/ftn/netmail \
      /var/spool/ftn/packets /var/spool/ftn/temp /var/spool/ftn/bad /srv/bbs/mall
    examples=/usr/share/doc/storevia/examples/mesh/lighthouse
    runuser -u ftn -- mallutil demo /srv/bbs/mall >/dev/null
    cp /usr/share/storevia/ownerkit.zip /srv/bbs/mall/
    install -o ftn -g ftn -m 0644 \$examples/MAIL.CFG \$examples/node.dat /srv/bbs/mall/
    install -d -o ftn -g ftn /etc/crashmail
    install -m 0644 \$examples/crashmail.prefs /etc/crashmail/crashmail.prefs
    # This trial listens on 127.0.0.1 at a free port; a BBS keeps the guide'\''s iport.
    sed -e \"s/^iport 24554\\\$/iport \$port\\nbindaddr 127.0.0.1/\" \$examples/binkd.cfg >/etc/binkd/binkd.cfg
    runuser -u ftn -- /usr/sbin/binkd /etc/binkd/binkd.cfg -q -C >/dev/null 2>&1 &
    binkd=\$!
    for i in \$(seq 100); do [ -s /var/spool/ftn/binkd.pid ] && break; sleep 0.1; done
    step a round, as storevia-round.service runs it
    status=0
    output=\$(runuser -u ftn -- /usr/libexec/storevia/mall-round 2>&1) || status=\$?
    echo \"round status \$status\"
    [ -z \"\$output\" ] || { echo \"the round said:\"; echo \"\$output\"; }
    step mallutil status
    mstatus=0
    runuser -u ftn -- mallutil status /srv/bbs/mall || mstatus=\$?
    echo \"status exit \$mstatus\"
    step systemd-analyze verify
    systemd-analyze verify /lib/systemd/system/storevia-round.service /lib/systemd/system/storevia-round.timer 2>&1 \
      && echo verified
    step stop binkd, remove the package
    kill \$binkd; wait \$binkd 2>/dev/null || true
    dpkg --purge storevia >/dev/null
    for f in /usr/bin/postrel /usr/libexec/storevia/mall-round /etc/cron.d/storevia /lib/systemd/system/storevia-round.timer; do
      [ ! -e \$f ] || echo \"left after removal: \$f\"
    done
    echo removed
  "
' trial "$work" "$port"
