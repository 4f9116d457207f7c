"""The compiled part of `pip install .`: mapconv._core built by the project's CMake.

setuptools is the build backend (Debian packages it, and no CMake-driven backend); this
file gives it one build step, CMake's, for the one extension module. Only the library
parts are configured (MAPCONV_CORE_ONLY): the geodesy, the conversion core, the value
reader and the module, with the interpreter that runs the build.
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(mapconv VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build),
                     "-DCMAKE_BUILD_TYPE=Release", "-DMAPCONV_CORE_ONLY=ON",
                     "-DMAPCONV_TESTS=OFF", "-DMAPCONV_PYTHON=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        try:  # pybind11 from the package index, when that is where it came from
            import pybind11
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        configure += os.environ.get("MAPCONV_CMAKE_ARGS", "").split()
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
        subprocess.run(["cmake", "--build", str(build), "--target", "mapconv_python",
                        "-j", jobs], check=True)
        built = next((build / "python" / "mapconv").glob("_core*"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(version=project_version(), ext_modules=[CMakeExtension("mapconv._core")],
      cmdclass={"build_ext": CMakeBuild})
