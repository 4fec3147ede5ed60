// Calendar import (Google Calendar, Apple Calendar): its names on the global object, and the one
// question to the shell (can it read Apple Calendar?) asked at start.
import { expose } from '../core/global.js';
import { _isDesktopShell, _supportsAppleCal, platformKnown } from './calendar-shell.js';
import { fetchGcalEvents, gcalToggle, toggleGcalSetting } from './gcal.js';
import { _gcalBrowserConsent, _handleGcalRedirect } from './gcal-consent.js';
import { onGcalPickerChange, openGcalPicker, renderGcalPicker } from './gcal-picker.js';
import {
  _clearAppleCalEvents, _importAppleCalEvents, fetchAppleCalEvents, onAppleCalPickerChange, openAppleCalPicker,
  renderAppleCalPicker, toggleAppleCalSetting,
} from './applecal.js';
import { openIntegrations, updateAppleCalSettingsUI, updateGcalSettingsUI, updateGcalUI } from './calendar-settings-view.js';

expose({
  _isDesktopShell,
  _supportsAppleCal,
  toggleGcalSetting,
  gcalToggle,
  fetchGcalEvents,
  openGcalPicker,
  renderGcalPicker,
  onGcalPickerChange,
  updateGcalUI,
  updateGcalSettingsUI,
  openIntegrations,
  _gcalBrowserConsent,
  _handleGcalRedirect,
  toggleAppleCalSetting,
  openAppleCalPicker,
  renderAppleCalPicker,
  onAppleCalPickerChange,
  fetchAppleCalEvents,
  _importAppleCalEvents,
  _clearAppleCalEvents,
  updateAppleCalSettingsUI,
});

platformKnown();
