#!/bin/sh
# Runs a command as on a machine with a GPU: in a private mount namespace whose /dev also shows a
# DRM render node (dri/renderD128, a device number no driver answers). Programs that look for a
# render node take their GPU path; nothing outside the namespace changes. Needs root.
#   bench/startup/with_render_node.sh <build>/bench/startup/bench-startup --runs 11
set -eu
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARG...]" >&2; exit 2; }
if [ "${ORMEL_IN_RENDER_NODE_NS:-}" != 1 ]; then
  ORMEL_IN_RENDER_NODE_NS=1 exec unshare --mount --propagation private -- "$0" "$@"
fi
unset ORMEL_IN_RENDER_NODE_NS
scratch=$(mktemp -d /tmp/ormel-render-node-XXXXXX)
mkdir -p "$scratch/upper/dri" "$scratch/work" "$scratch/keep"
mknod "$scratch/upper/dri/renderD128" c 226 128
chmod 666 "$scratch/upper/dri/renderD128"
# The overlay hides the mounts under /dev; they are carried over by moving them onto it.
submounts=$(findmnt -rn -o TARGET | grep '^/dev/' | awk -F/ 'NF == 3' | sort -u || true)
for m in $submounts; do
  mkdir -p "$scratch/keep/${m#/dev/}"
  mount --bind "$m" "$scratch/keep/${m#/dev/}"
done
mount -t overlay overlay -o "lowerdir=/dev,upperdir=$scratch/upper,workdir=$scratch/work" /dev
for m in $submounts; do
  mount --move "$scratch/keep/${m#/dev/}" "$m"
done
status=0
"$@" || status=$?
# Only this namespace holds the mounts; the scratch folder is the one thing left to clean.
umount -l /dev 2>/dev/null || true
rm -rf "$scratch"
exit $status
