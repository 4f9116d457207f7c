"""Prints the folder, relative to the prefix given, that the package is installed in."""
import os
import site
import sys
import sysconfig

prefix = os.path.abspath(sys.argv[1])
inside = [os.path.relpath(d, prefix) for d in site.getsitepackages()
          if os.path.commonpath([os.path.abspath(d), prefix]) == prefix]
if inside:
    # /usr holds both lib/python3/dist-packages and local/lib/...: the shallowest wins.
    print(min(inside, key=lambda d: len(d.split(os.sep))))
else:
    vars = {"base": prefix, "platbase": prefix}
    print(os.path.relpath(sysconfig.get_path("platlib", "posix_prefix", vars=vars), prefix))
