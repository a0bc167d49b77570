// A local stand-in for the Google Maps script interface: just what the map page uses, keeping
// the state so tests can read it. Nothing is drawn but a plain background.
(function () {
    var maps = {};
    maps.LatLng = function (lat, lng) { this.y = lat; this.x = lng; };
    maps.LatLng.prototype.lat = function () { return this.y; };
    maps.LatLng.prototype.lng = function () { return this.x; };
    maps.MapTypeId = { ROADMAP: 'roadmap', HYBRID: 'hybrid', SATELLITE: 'satellite' };

    var listeners = [];
    maps.event = {
        addListener: function (target, name, fn) { listeners.push({ t: target, n: name, f: fn }); },
        trigger: function (target, name) {
            for (var i = 0; i < listeners.length; ++i) {
                if (listeners[i].t === target && listeners[i].n === name) listeners[i].f();
            }
        }
    };

    maps.Map = function (div, options) {
        this.div = div;
        this.options = {};
        this.setOptions(options);
        div.style.background = '#dfe8d8';
        window.fakeGoogleMaps = (window.fakeGoogleMaps || []).concat([this]);
    };
    maps.Map.prototype.setOptions = function (o) {
        for (var k in o) this.options[k] = o[k];
        if (o.zoom !== undefined) this.zoom = o.zoom;
        if (o.center !== undefined) this.center = o.center;
        if (o.mapTypeId !== undefined) this.mapTypeId = o.mapTypeId;
    };
    maps.Map.prototype.getZoom = function () { return this.zoom; };
    maps.Map.prototype.setZoom = function (z) {
        if (z === this.zoom) return;
        this.zoom = z;
        maps.event.trigger(this, 'zoom_changed');
    };
    maps.Map.prototype.getCenter = function () { return this.center; };
    maps.Map.prototype.setCenter = function (c) { this.center = c; };
    maps.Map.prototype.panTo = function (c) { this.center = c; };
    maps.Map.prototype.setMapTypeId = function (t) { this.mapTypeId = t; };
    maps.Map.prototype.getMapTypeId = function () { return this.mapTypeId; };

    maps.Marker = function (o) { this.position = o.position; this.map = o.map; this.visible = true; };
    maps.Marker.prototype.setPosition = function (p) { this.position = p; };
    maps.Marker.prototype.getPosition = function () { return this.position; };
    maps.Marker.prototype.setVisible = function (v) { this.visible = v; };
    maps.Marker.prototype.getVisible = function () { return this.visible; };

    window.google = { maps: maps };
})();
