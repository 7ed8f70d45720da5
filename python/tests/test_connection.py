"""Connecting to the virtual simulator, its identity, and the clean-up of the
context manager."""
import os
import struct
import threading

import pytest

import orvo
import orvo.virtual
from conftest import WAIT_S


def lock_file(device):
    return os.path.join(device.lock_dir, f"korvalin.ACM{device.port}.lock")


def test_identity_is_the_virtual_units(sim):
    # orvo-sim's unit: model "RN", code bytes 0x0A 0x3F, prefix 7, number 42.
    assert sim.serial_number == "ZRN0A3F-070042"
    assert sim.model == orvo.ModelInfo("RN", b"\x0a\x3f", 7, 42)
    assert sim.hardware_info == orvo.HardwareInfo(0, 0, 0, 0, 0)
    assert sim.is_connected
    assert not sim.is_playing
    assert sim.output_function is orvo.Function.OFF


def test_connection_claims_the_port_with_a_lock_file_holding_our_pid(device, sim):
    # The process id as a native 32-bit integer.
    with open(lock_file(device), "rb") as lock:
        assert lock.read() == struct.pack("=i", os.getpid())


def test_scanning_reports_the_connection_through_the_callback(device):
    states = []
    connected = threading.Event()

    def on_connection(state):
        states.append(state)
        connected.set()

    with orvo.Simulator(path_format=device.path_format, lock_dir=device.lock_dir, on_connection=on_connection) as sim:
        assert connected.wait(WAIT_S)
        assert sim.serial_number == "ZRN0A3F-070042"
    assert states == [True]  # closing sends no final notification


def test_no_device_raises_and_leaves_the_library_free(tmp_path, device):
    empty = tmp_path / "no-device"
    (empty / "lock").mkdir(parents=True)
    with pytest.raises(orvo.NoDeviceError) as raised:
        with orvo.Simulator(port=3, path_format=str(empty / "ttyACM%d"), lock_dir=str(empty / "lock"), timeout=0.2):
            pass
    assert raised.value.call == "ORVOConnect"
    with device.simulator() as sim:
        assert sim.is_connected


def test_a_fixed_port_cannot_report_connection_changes(device):
    with pytest.raises(ValueError, match="on_connection needs port=None"):
        device.simulator(on_connection=print)


def test_one_simulator_at_a_time(device, sim):
    with pytest.raises(orvo.StateError, match="another orvo.Simulator is open"):
        device.simulator().open()
    assert sim.is_connected


def test_the_context_manager_cleans_up_after_an_exception(device):
    with pytest.raises(ZeroDivisionError):
        with device.simulator() as sim:
            sim.play("sine", frequency_hz=5.0)
            assert sim.is_playing
            1 / 0
    assert not orvo.library().ORVOIsConnected()
    assert not orvo.library().ORVOIsPlaying()
    assert not os.path.exists(lock_file(device))
    with pytest.raises(orvo.StateError, match="not open"):
        sim.play("sine")
    with device.simulator() as again:
        assert again.is_connected and not again.is_playing


def test_a_simulator_is_chosen_by_its_serial_number():
    with orvo.virtual.VirtualDevice(fast=True, port=0, serial="ZRN0A3F-070043") as first, \
            orvo.virtual.VirtualDevice(fast=True, port=1, serial="ZRN0A3F-070044") as second:
        # Both ports in one folder, as two units on one machine.
        os.symlink(second.path_format % 1, first.path_format % 1)
        found = orvo.list_devices(path_format=first.path_format, lock_dir=first.lock_dir)
        assert [(d.port, d.serial_number, d.state) for d in found] == [
            (0, "ZRN0A3F-070043", "simulator ZRN0A3F-070043"), (1, "ZRN0A3F-070044", "simulator ZRN0A3F-070044")]
        assert found[1].path == first.path_format % 1
        with orvo.Simulator(path_format=first.path_format, lock_dir=first.lock_dir, serial="ZRN0A3F-070044") as sim:
            assert (sim.port, sim.serial_number) == (1, "ZRN0A3F-070044")
            with pytest.raises(orvo.StateError, match="an orvo.Simulator is open"):
                orvo.list_devices(path_format=first.path_format, lock_dir=first.lock_dir)
        with pytest.raises(orvo.NoDeviceError) as missing:
            orvo.Simulator(path_format=first.path_format, lock_dir=first.lock_dir, serial="ZRN0A3F-070045",
                           timeout=1.0).open()
        assert "no simulator with serial number ZRN0A3F-070045" in str(missing.value)
        assert "ttyACM1: serial number ZRN0A3F-070044" in str(missing.value)


def test_the_environment_names_the_ports_as_for_orvoctl(device, monkeypatch):
    monkeypatch.setenv("ORVO_PATH_FORMAT", device.path_format)
    monkeypatch.setenv("ORVO_LOCK_DIR", device.lock_dir)
    with orvo.Simulator(port=device.port) as sim:
        assert sim.serial_number == "ZRN0A3F-070042"
        assert os.path.exists(lock_file(device))
    with pytest.raises(orvo.NoDeviceError) as missing:
        orvo.Simulator(port=5, timeout=0.5).open()
    assert f"no simulator answered on {device.path_format % 5} (port 5)" in str(missing.value)
