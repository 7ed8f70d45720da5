"""Every error class, raised by real calls against the virtual simulator."""
import errno
import threading

import pytest

import orvo
from conftest import wait_for


@pytest.mark.parametrize(
    "params, call, code, name",
    [
        ({"amplitude_mv": 10.5}, "ORVOSetAmplitude", -2, "ORVO_ERR_RANGE"),
        ({"pacing_rate_ppm": 9}, "ORVOSetPacingRate", -2, "ORVO_ERR_RANGE"),
        ({"frequency_hz": float("nan")}, "ORVOSetFrequency", -2, "ORVO_ERR_RANGE"),
        ({"ane20000_lead": 9}, "SetANE20000Lead", -1, "ORVO_ERR_LEAD_RANGE"),
        ({"noise_amplitude_mv": 0.009}, "SetECG2_27_Noise", -2, "ORVO_ERR_RANGE"),
    ],
)
def test_out_of_range_values_raise_range_error(sim, params, call, code, name):
    with pytest.raises(orvo.RangeError) as raised:
        sim.set(**params)
    assert (raised.value.code, raised.value.call, raised.value.name) == (code, call, name)
    assert isinstance(raised.value, ValueError)


@pytest.mark.parametrize(
    "arguments, code, name",
    [
        ((0.5, 150.0, 30), -2, "ORVO_ERR_SCAN_START_RANGE"),
        ((0.67, 501.0, 30), -3, "ORVO_ERR_SCAN_STOP_RANGE"),
        ((0.67, 150.0, 181), -4, "ORVO_ERR_SCAN_DURATION_RANGE"),
    ],
)
def test_each_scan_argument_has_its_own_code(sim, arguments, code, name):
    with pytest.raises(orvo.RangeError) as raised:
        sim.frequency_scan(*arguments)
    assert (raised.value.code, raised.value.name) == (code, name)


def test_a_channel_outside_0_to_3_is_a_range_error(sim):
    with pytest.raises(orvo.RangeError, match="channel 4"):
        sim.set_channel(4, lead=1)


def test_values_held_by_a_running_test_raise_state_error(sim):
    sim.set(baseline_reset=2)
    with pytest.raises(orvo.StateError) as amplitude:
        sim.set(amplitude_mv=1.0)
    with pytest.raises(orvo.StateError) as frequency:
        sim.set(frequency_hz=1.0)
    assert (amplitude.value.code, amplitude.value.name) == (-3, "ORVO_ERR_AMPLITUDE_BASELINE_RESET")
    assert (frequency.value.code, frequency.value.name) == (-4, "ORVO_ERR_FREQUENCY_BASELINE_RESET")
    sim.set(baseline_reset=0)
    sim.frequency_scan(1.0, 100.0, 30)
    with pytest.raises(orvo.StateError) as scanning:
        sim.set(frequency_hz=1.0)
    assert (scanning.value.code, scanning.value.name) == (-3, "ORVO_ERR_FREQUENCY_SCAN_RUNNING")


def test_a_refused_device_write_raises_device_error(sim):
    # The calibration EEPROM has no transport in this library: the write fails.
    with pytest.raises(orvo.DeviceError) as raised:
        orvo.errors.check("ORVOWriteDCCalibrationData", orvo.library().ORVOWriteDCCalibrationData(0, 1234))
    assert raised.value.code == 0 and raised.value.name is None


def test_a_lost_device_raises_no_device_error(device, sim):
    sim.play("sine")
    device.stop()  # the port vanishes, as when the cable is pulled
    assert wait_for(lambda: not sim.is_connected)
    with pytest.raises(orvo.NoDeviceError) as raised:
        sim.set(amplitude_mv=1.0)
    assert (raised.value.code, raised.value.name) == (-1, "ORVO_ERR_NOT_READY")
    assert not sim.is_playing


def test_file_problems_raise_file_error(sim, tmp_path):
    with pytest.raises(orvo.FileError) as missing:
        sim.load_file(tmp_path / "missing.bin")
    assert (missing.value.code, missing.value.call, missing.value.name) == (-1, "LoadECGBin", "ORVO_LOAD_ERR_OPEN")
    slow = tmp_path / "slow.bin"
    slow.write_bytes(bytes([0x00, 25, 0, 0, 0, 1, 0, 0]))  # 25 samples/s: below 30
    with pytest.raises(orvo.FileError) as rate:
        sim.load_file(slow)
    assert (rate.value.code, rate.value.name) == (-2, "ORVO_LOAD_ERR_RATE")


def test_record_during_an_unplug_raises_device_lost_with_what_was_recorded():
    # At the device's own pace: a fast simulator streams 30 s before the unplug.
    with orvo.virtual.VirtualDevice() as device, device.simulator() as sim:
        sim.play("sine")
        threading.Timer(0.5, device.stop).start()  # the port vanishes, as when the cable is pulled
        with pytest.raises(orvo.DeviceLostError) as lost:
            sim.record(30.0)
    recorded = len(lost.value.recording.main_mv)
    assert 0 < recorded < 30 * 40000
    assert f"{recorded} samples" in str(lost.value)
    assert isinstance(lost.value, orvo.NoDeviceError)


def test_file_errors_are_os_errors_that_name_the_file(sim, tmp_path):
    missing = tmp_path / "missing.txt"
    for call in (lambda: sim.load_file(missing), lambda: orvo.sequences.load(missing),
                 lambda: orvo.read_record(missing)):
        with pytest.raises(FileNotFoundError) as raised:
            call()
        assert raised.value.filename == str(missing) and raised.value.errno == errno.ENOENT
        assert str(missing) in str(raised.value)
        assert isinstance(raised.value, orvo.FileError)
    empty = tmp_path / "empty.bin"
    empty.write_bytes(b"")
    with pytest.raises(OSError) as unreadable:
        sim.load_file(empty)
    assert not isinstance(unreadable.value, FileNotFoundError)
    assert unreadable.value.filename == str(empty) and str(empty) in str(unreadable.value)
